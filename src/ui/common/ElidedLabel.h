#pragma once

#include <QLabel>

namespace ruvo {

// A one-line label that gives up room: with less width than its text needs
// it shows the text cut short with an ellipsis and offers the whole text as
// its tooltip. text() is always the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    // Hides QLabel::setText so that the tooltip follows the text.
    void setText(const QString &text);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateToolTip();
};

} // namespace ruvo
