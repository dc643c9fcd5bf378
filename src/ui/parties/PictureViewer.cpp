/*
 * Shows one image at a time in its own window and pages through the other images of the same
 * folder. `openImage` lists the folder through `imagesIn`, then `load` reads the chosen file into
 * `m_original`. `fit` builds `m_shown` from `m_original` and the current quarter turns, scaled to
 * the label. The buttons call `showNext`, `showPrevious`, `turnLeft` and `turnRight`, and
 * `resizeEvent` calls `fit` again, so the label always holds a copy scaled to its present size.
 */
#include "ui/parties/PictureViewer.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>

namespace ruvo {

namespace {

bool isImageName(const QString &name)
{
    // The suffix is lowered first, so "PHOTO.JPG" and "photo.jpg" both count as images.
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"jpg" || suffix == u"jpeg" || suffix == u"bmp" || suffix == u"gif"
        || suffix == u"png";
}

} // namespace

PictureViewer::PictureViewer(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TPictureView"));
    resize(800, 600);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Each entry gives one tool button: its object name, its glyph, its tool tip and the slot its
    // click runs.
    const struct
    {
        const char *name;
        const char16_t *text;
        const char16_t *hint;
        void (PictureViewer::*slot)();
    } buttons[]
        = {{"spdBack", u"◀", u"Предыдущее изображение", &PictureViewer::showPrevious},
           {"spdNext", u"▶", u"Следующее изображение", &PictureViewer::showNext},
           {"spdRotateLeft", u"↶", u"Повернуть влево на 90 гр.", &PictureViewer::turnLeft},
           {"spdRotateRight", u"↷", u"Повернуть вправо на 90 гр.", &PictureViewer::turnRight}};
    for (const auto &b : buttons) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf16(b.text));
        button->setToolTip(QString::fromUtf16(b.hint));
        button->setMinimumSize(32, 28);
        connect(button, &QToolButton::clicked, this, b.slot);
        bar->addWidget(button);
    }
    bar->addStretch();
    layout->addLayout(bar);
    m_view = new QLabel(this);
    m_view->setObjectName(QStringLiteral("ImageViewer1"));
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setMinimumSize(100, 100);
    // Ignored policies stop the pixmap's size from setting the label's size, so the label can
    // shrink below the picture and `fit` can scale it down to match.
    m_view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(m_view, 1);
}

// Every suffix is listed in lower and upper case, and a second entry offers all files.
QString PictureViewer::dialogFilter()
{
    return QStringLiteral("Изображения (*.jpg *.jpeg *.bmp *.gif *.png *.JPG *.JPEG *.BMP *.GIF "
                          "*.PNG);;Все файлы (*)");
}

QStringList PictureViewer::imagesIn(const QString &folder)
{
    QStringList images;
    // Only readable files are listed, and the names are kept without their folder.
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Readable)) {
        if (isImageName(f.fileName()))
            images << f.fileName();
    }
    // The file system lists in no set order; people expect the names' order.
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    // Numeric mode compares digit runs as numbers, so "img2.jpg" sorts before "img10.jpg".
    collator.setNumericMode(true);
    std::sort(images.begin(), images.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    return images;
}

void PictureViewer::openImage(const QString &path)
{
    const QFileInfo file(path);
    m_folder = file.absolutePath();
    m_images = imagesIn(m_folder);
    // A file missing from the list gives `indexOf` -1, so `load` sets `m_index` to -1 and reads
    // nothing.
    load(int(m_images.indexOf(file.fileName())));
    if (m_index < 0) {
        // Not among the images (another extension): shown all the same.
        m_original = QImageReader(path).read();
        m_turns = 0;
        setWindowTitle(file.absoluteFilePath());
        fit();
    }
}

QString PictureViewer::currentPath() const
{
    // This is empty while the shown picture came from the fallback in `openImage`, because
    // `m_index` is then -1.
    return m_index >= 0 ? m_folder + QLatin1Char('/') + m_images.at(m_index) : QString();
}

void PictureViewer::load(int index)
{
    m_index = index;
    // The turns go back to zero before the range check, so even an out-of-range index drops any
    // earlier rotation.
    m_turns = 0;
    if (index < 0 || index >= m_images.size()) {
        m_index = -1;
        return;
    }
    QImageReader reader(currentPath());
    reader.setAutoTransform(true);
    m_original = reader.read();
    setWindowTitle(QDir::toNativeSeparators(currentPath()));
    fit();
}

void PictureViewer::showNext()
{
    if (m_images.isEmpty())
        return;
    // The index wraps forward: with 3 images, index 2 goes to 0, and a fallback picture (index -1)
    // goes to the first image.
    load(m_index < 0 || m_index + 1 >= m_images.size() ? 0 : m_index + 1);
}

void PictureViewer::showPrevious()
{
    if (m_images.isEmpty())
        return;
    // The index wraps backward: index 0, or -1, goes to the last image, which is 2 when there are
    // 3.
    load(m_index <= 0 ? int(m_images.size()) - 1 : m_index - 1);
}

void PictureViewer::turnLeft()
{
    if (m_original.isNull())
        return;
    // Adding 3 modulo 4 is one quarter turn to the left. For example, 0 becomes 3, meaning three
    // turns to the right.
    m_turns = (m_turns + 3) % 4;
    fit();
}

void PictureViewer::turnRight()
{
    if (m_original.isNull())
        return;
    m_turns = (m_turns + 1) % 4;
    fit();
}

void PictureViewer::fit()
{
    if (m_original.isNull()) {
        m_shown = QImage();
        m_view->clear();
        return;
    }
    // Turned and scaled from the original each time, so turns and resizes
    // never wear the picture down.
    const QImage turned
        = m_turns == 0 ? m_original : m_original.transformed(QTransform().rotate(90 * m_turns));
    // A 10-pixel margin is kept, with at least 1. For example, a 810x610 label gives room 800x600,
    // and a 1600x900 picture is then shown at 800x450.
    const QSize room(std::max(1, m_view->width() - 10), std::max(1, m_view->height() - 10));
    m_shown = turned.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A very thin picture can scale to zero width or height. It is then squeezed to a single
    // pixel, and its aspect ratio is not kept.
    if (m_shown.width() < 1 || m_shown.height() < 1)
        m_shown = turned.scaled(QSize(1, 1));
    m_view->setPixmap(QPixmap::fromImage(m_shown));
}

void PictureViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

} // namespace ruvo
