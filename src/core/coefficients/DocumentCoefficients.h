#pragma once

#include <functional>

namespace ruvo {

class LocalConnection;
class SqliteDatabase;

// Where coefficient edits go. The document's own set in the working copy is
// always the one in force, so no edit is lost, whenever the document is saved.
// While the document has no file its set also stands for the library (the
// people database's default set): every change is copied there, and the next
// new document starts from it.
class DocumentCoefficients
{
public:
    DocumentCoefficients(LocalConnection &document, LocalConnection &library);

    // On for a new document, off once it has a file (after save or open).
    void setMirrorToLibrary(bool on) { m_mirror = on; }
    bool mirrorsToLibrary() const { return m_mirror; }

    // The set every coefficient operation and the totals work on.
    SqliteDatabase &db();
    // Runs a change on the document's set, then copies the set to the library
    // when mirroring. Throws Error.
    void apply(const std::function<void(SqliteDatabase &)> &change);

private:
    LocalConnection &m_document;
    LocalConnection &m_library;
    bool m_mirror = true;
};

} // namespace ruvo
