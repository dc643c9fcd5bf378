/*
 * Checks that lazyIcon runs its factory only when a pixmap, size or size list is first asked for,
 * and only once. Copies made before that share the single result. twoSizes builds the same red 16
 * and blue 32 pictures eagerly, so every answer can be compared with an ordinary icon.
 * LazyIconStyle is checked against a separate Fusion instance: it returns one icon per standard
 * pixmap kind, and each one draws like the base style's.
 */
#include "ui/common/LazyIcon.h"

#include <QPixmap>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <memory>

using namespace ruvo;

namespace {

QPixmap filled(int size, Qt::GlobalColor color)
{
    QPixmap pm(size, size);
    pm.fill(color);
    return pm;
}

QIcon twoSizes()
{
    QIcon icon;
    icon.addPixmap(filled(16, Qt::red));
    icon.addPixmap(filled(32, Qt::blue));
    return icon;
}

TEST(LazyIcon, IsMadeOnceWhenFirstWantedAndShowsWhatWasMade)
{
    int made = 0;
    const QIcon lazy = lazyIcon([&made] {
        ++made;
        return twoSizes();
    });
    // The copy is taken before anything is made, yet using both the copy and the original leaves
    // made at 1.
    const QIcon copy = lazy;
    EXPECT_FALSE(lazy.isNull());
    EXPECT_EQ(made, 0);

    EXPECT_EQ(copy.pixmap(16).toImage(), filled(16, Qt::red).toImage());
    EXPECT_EQ(lazy.pixmap(32).toImage(), filled(32, Qt::blue).toImage());
    for (int size : {12, 24, 40})
        EXPECT_EQ(lazy.actualSize(QSize(size, size)), twoSizes().actualSize(QSize(size, size)))
            << size;
    EXPECT_EQ(lazy.availableSizes(), QList<QSize>({QSize(16, 16), QSize(32, 32)}));
    EXPECT_EQ(made, 1);

    // A copy given another picture keeps the ones made and leaves the
    // original as it was.
    QIcon changed = lazy;
    // Adding a picture to the copy gives it three sizes, while the original keeps two; the factory
    // does not run again.
    changed.addPixmap(filled(48, Qt::green));
    EXPECT_EQ(changed.availableSizes().size(), 3);
    EXPECT_EQ(lazy.availableSizes().size(), 2);
    EXPECT_EQ(made, 1);
}

TEST(LazyIcon, TheStyleGivesItsBaseStylesIconsOneForEachKind)
{
    LazyIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
    for (QStyle::StandardPixmap kind :
         {QStyle::SP_DialogOpenButton, QStyle::SP_TrashIcon, QStyle::SP_ArrowUp}) {
        SCOPED_TRACE(int(kind));
        const QIcon icon = style.standardIcon(kind);
        // Asking twice for the same kind returns the same icon, which the equal cache keys show.
        EXPECT_EQ(icon.cacheKey(), style.standardIcon(kind).cacheKey());
        for (int size : {16, 24, 32})
            EXPECT_EQ(icon.pixmap(size).toImage(), base->standardIcon(kind).pixmap(size).toImage())
                << size;
    }
    EXPECT_NE(style.standardIcon(QStyle::SP_TrashIcon).cacheKey(),
              style.standardIcon(QStyle::SP_ArrowUp).cacheKey());
}

} // namespace
