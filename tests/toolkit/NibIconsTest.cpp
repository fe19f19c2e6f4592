// SPDX-License-Identifier: GPL-3.0-or-later
// Icons named by an interface file are set by us, not by the loader: each
// kind of icon set must come out as the loader would make it.

#include "toolkit/NibLoader.h"

#include "ToolkitTestSupport.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QUiLoader>

#include <memory>

namespace {

// Writes this form and two solid-colour images to a temporary folder, loads the form through
// LoadWindowFromFile and again through a plain QUiLoader, and compares the two windows button by
// button. The plain loader's result is the reference, so sizes and pixels need no hard-coded
// values. The buttons cover a theme name alone, a theme name with files for two states, the old
// style with a bare file name, and no icon.
constexpr char kUi[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Window</class>
 <widget class="QWidget" name="Window">
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QLabel" name="label"><property name="text"><string>A &amp; B… &lt;i&gt;</string></property></widget></item>
   <item><widget class="QPushButton" name="themeOnly"><property name="text"><string>Theme</string></property><property name="icon"><iconset theme="no-such-icon-anywhere"/></property></widget></item>
   <item><widget class="QPushButton" name="themeOrFile"><property name="text"><string>Both</string></property>
    <property name="icon">
     <iconset theme="no-such-icon-anywhere">
      <normaloff>red.png</normaloff><disabledoff>blue.png</disabledoff></iconset>
    </property>
   </widget></item>
   <item><widget class="QPushButton" name="legacy"><property name="text"><string>Old</string></property><property name="icon"><iconset>blue.png</iconset></property></widget></item>
   <item><widget class="QPushButton" name="none"><property name="text"><string>None</string></property></widget></item>
  </layout>
 </widget>
</ui>
)";

TEST(NibIconsTest, IconsAndTextComeOutAsTheLoaderMakesThem)
{
    EnsureTestApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    // The form names its images by bare file name, so they have to lie in the same folder as the
    // .ui file.
    for (const auto& [name, colour] : {std::pair {"red.png", Qt::red}, std::pair {"blue.png", Qt::blue}}) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(folder.filePath(QLatin1String(name))));
    }
    const QString path = folder.filePath(QStringLiteral("Window.ui"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kUi);
    // Closing flushes the form to disk before LoadWindowFromFile reads it by path, and lets the
    // same QFile be reopened for reading below.
    file.close();

    Result<QWidget*> ours = LoadWindowFromFile(path, QStringLiteral("Window"));
    ASSERT_TRUE(ours) << ours.reason().toStdString();
    const std::unique_ptr<QWidget> window(ours.value());
    QUiLoader loader;
    // This loader reads from a device, so it has to be told the folder against which red.png and
    // blue.png are resolved.
    loader.setWorkingDirectory(folder);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::unique_ptr<QWidget> plain(loader.load(&file));
    ASSERT_NE(plain, nullptr);

    // The XML entities are decoded exactly once: &lt;i&gt; becomes the literal text <i>.
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("A & B… <i>"));
    for (const char* name : {"themeOnly", "themeOrFile", "legacy", "none"}) {
        SCOPED_TRACE(name);
        const auto* button = window->findChild<QAbstractButton*>(QLatin1String(name));
        const auto* expected = plain->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_TRUE(button && expected);
        EXPECT_EQ(button->icon().isNull(), expected->icon().isNull());
        EXPECT_EQ(button->sizeHint(), expected->sizeHint());
        // Disabled needs its own comparison: themeOrFile names blue.png for it, while an icon
        // given only red.png would derive a disabled picture from the red one.
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            EXPECT_EQ(button->icon().pixmap(16, mode).toImage(), expected->icon().pixmap(16, mode).toImage());
        }
    }
    // The comparisons above would also pass if both icons came out empty, so one centre pixel is
    // checked against the real colour.
    EXPECT_EQ(
        window->findChild<QAbstractButton*>(QStringLiteral("themeOrFile"))->icon().pixmap(16).toImage().pixel(8, 8),
        QColor(Qt::red).rgb());
}

} // namespace
