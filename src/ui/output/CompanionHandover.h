#pragma once

#include <QString>

class QWidget;

namespace ruvo {

class CompanionDesk;
class Databases;
struct CompanionJobRow;

// Hands an output job to the companion manager, the same way from every
// window: a job that cannot be written is shown, a missing or old companion
// may be fetched on the user's word, one that does not start is reported.
void handToCompanion(QWidget *parent, CompanionDesk &desk, const CompanionJobRow &job);
// The same for a job whose row the preparation has written already: only
// the action code is set.
void handPreparedToCompanion(QWidget *parent, CompanionDesk &desk, const QString &actionn);

// The same through the working folder's own desk.
void handToCompanion(QWidget *parent, Databases &databases, const CompanionJobRow &job);
void handPreparedToCompanion(QWidget *parent, Databases &databases, const QString &actionn);

} // namespace ruvo
