#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace ruvo {

// The photographs kept with a customer's documents: pages through the
// images of one folder and turns the shown one by quarter turns. No file
// is changed.
class PictureViewer : public QWidget
{
    Q_OBJECT
public:
    explicit PictureViewer(QWidget *parent = nullptr);

    // The file filter of the image dialog.
    static QString dialogFilter();
    // The images of a folder (files only), sorted by name.
    static QStringList imagesIn(const QString &folder);

    // Shows the image and lists the images of its folder.
    void openImage(const QString &path);
    QString currentPath() const;
    int turns() const { return m_turns; }
    const QImage &shownImage() const { return m_shown; }

    void showNext();
    void showPrevious();
    void turnLeft();
    void turnRight();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void load(int index);
    void fit();

    QString m_folder;
    QStringList m_images;
    int m_index = -1;
    QImage m_original; // as read from the file; every fit scales a copy of it
    QImage m_shown;
    int m_turns = 0; // quarter turns to the right, 0..3
    QLabel *m_view = nullptr;
};

} // namespace ruvo
