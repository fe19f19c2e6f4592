// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/NibIcons.h"

#include <QAction>
#include <QDir>
#include <QIconEngine>
#include <QMenu>
#include <QPixmap>
#include <QVariant>
#include <QWidget>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace {

// Cuts the icon properties out of an interface file's text, keeps them, and later sets the icons
// on the widgets and actions built from the rest. Take comes first: it fills mIcons through Read
// and returns the text for the loader. Set then moves the kept entries out, so one Take serves one
// Set, and SetOn matches them to objects by name. Reading only resolves image paths; the icons
// themselves are made in SetOn, which for deferred actions runs when a menu is about to show.
constexpr struct {
    QLatin1StringView element;
    QIcon::Mode mode;
    QIcon::State state;
} kIconStates[] = {
    {QLatin1StringView("normaloff"), QIcon::Normal, QIcon::Off},
    {QLatin1StringView("normalon"), QIcon::Normal, QIcon::On},
    {QLatin1StringView("disabledoff"), QIcon::Disabled, QIcon::Off},
    {QLatin1StringView("disabledon"), QIcon::Disabled, QIcon::On},
    {QLatin1StringView("activeoff"), QIcon::Active, QIcon::Off},
    {QLatin1StringView("activeon"), QIcon::Active, QIcon::On},
    {QLatin1StringView("selectedoff"), QIcon::Selected, QIcon::Off},
    {QLatin1StringView("selectedon"), QIcon::Selected, QIcon::On},
};

// What the loader gave a theme's icon on a desktop without it: an icon that
// draws nothing but is not null, so buttons keep the room they had.
class EmptyIconEngine final : public QIconEngine {
public:
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize&, QIcon::Mode, QIcon::State) override { return {}; }
    QSize actualSize(const QSize&, QIcon::Mode, QIcon::State) override { return {}; }
    // QIcon clones its engine when a shared icon is changed, so the copy has to be of this kind
    // too.
    QIconEngine* clone() const override { return new EmptyIconEngine; }
};

} // namespace

NibIcons::Pending NibIcons::Read(QXmlStreamReader& reader, const QDir& base)
{
    Pending icon;
    QString legacy;
    // The reader stands on the property's start tag, which is depth 1; inside the icon set it is
    // 2. The loop ends having consumed the property's end tag, so the caller never sees it.
    for (int depth = 1; depth > 0 && !reader.atEnd();) {
        reader.readNext();
        if (reader.isEndElement()) {
            --depth;
            continue;
        }
        // Only text directly inside the icon set counts, and the reader may deliver it in pieces.
        if (reader.isCharacters() && depth == 2)
            legacy += reader.text();
        if (!reader.isStartElement())
            continue;
        const auto state = std::find_if(std::begin(kIconStates), std::end(kIconStates),
                                        [&](const auto& s) { return reader.name() == s.element; });
        if (state == std::end(kIconStates)) {
            if (reader.name() == u"iconset")
                icon.theme = reader.attributes().value(QLatin1StringView("theme")).toString();
            ++depth;
            continue;
        }
        // readElementText also consumes the end tag, so depth is not raised for a state's element.
        if (const QString file = reader.readElementText().trimmed(); !file.isEmpty())
            icon.files.append({base.absoluteFilePath(file), state->mode, state->state});
    }
    // An old file names its one image as the icon set's own text.
    if (legacy = legacy.trimmed(); icon.files.isEmpty() && !legacy.isEmpty())
        icon.files.append({base.absoluteFilePath(legacy), QIcon::Normal, QIcon::Off});
    return icon;
}

QByteArray NibIcons::Take(QIODevice& in, const QDir& base)
{
    mIcons.clear();
    const QByteArray raw = in.readAll();
    // Without an icon set there is nothing to cut, and the parse is saved.
    if (!raw.contains("<iconset"))
        return raw;
    // Only read, not written again: the icon properties are cut out of the
    // text where the reader found them, at half the cost of a rewrite.
    const QString text = QString::fromUtf8(raw);
    QXmlStreamReader reader(text);
    QString out;
    // Everything in text before this offset has either gone to out or been cut.
    qsizetype copied = 0;
    // One entry for each open element, empty for other kinds, so that last() is the direct parent.
    // The views point at literals because the reader's own name does not outlast the next read.
    QList<QStringView> open;
    QString object;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const bool owner = !open.isEmpty() && (open.last() == u"action" || open.last() == u"widget");
            if (owner && reader.name() == u"property"
                && reader.attributes().value(QLatin1StringView("name")) == u"icon") {
                // The reader's offset may run a little ahead; the tags
                // themselves mark the cut, an icon holding no property.
                const qsizetype start = text.lastIndexOf(u"<property", reader.characterOffset());
                const qsizetype end = text.indexOf(u"</property>", start);
                // A tag not found (-1), or one inside a part already cut, means the cut cannot be
                // placed. All icons are then left to the loader, with the text whole.
                if (start < copied || end < 0) {
                    mIcons.clear();
                    return raw;
                }
                Pending icon = Read(reader, base);
                icon.object = object;
                icon.action = open.last() == u"action";
                mIcons.append(std::move(icon));
                out += QStringView(text).sliced(copied, start - copied);
                // The literal's size counts its terminator: 12 - 1 = 11 characters to skip.
                copied = end + qsizetype(std::size(u"</property>")) - 1;
                // Read has consumed the end tag, so no entry may be pushed on open for this
                // property.
                continue;
            }
            if (reader.name() == u"action" || reader.name() == u"widget")
                object = reader.attributes().value(QLatin1StringView("name")).toString();
            open.append(reader.name() == u"action" ? u"action" : reader.name() == u"widget" ? u"widget" : u"");
        } else if (reader.isEndElement() && !open.isEmpty()) {
            open.removeLast();
        }
    }
    if (reader.hasError()) {
        mIcons.clear();
        return raw;
    }
    out += QStringView(text).sliced(copied);
    return out.toUtf8();
}

void NibIcons::SetOn(QWidget* window, const QList<Pending>& icons)
{
    for (const Pending& pending : icons) {
        // findChild looks at descendants only, so the window itself is tried first.
        QObject* object = window->objectName() == pending.object ? window : window->findChild<QObject*>(pending.object);
        if (!object)
            continue;
        QIcon icon;
        // The desktop's theme wins, then the files; a theme name with neither gets the empty icon.
        if (!pending.theme.isEmpty() && QIcon::hasThemeIcon(pending.theme))
            icon = QIcon::fromTheme(pending.theme);
        else if (!pending.files.isEmpty())
            for (const File& file : pending.files)
                icon.addFile(file.path, QSize(), file.mode, file.state);
        else if (!pending.theme.isEmpty())
            icon = QIcon(new EmptyIconEngine);
        // Set by property name, since actions and the various widget classes share no icon setter.
        object->setProperty("icon", QVariant::fromValue(icon));
    }
}

void NibIcons::Set(QWidget* window, bool deferActions)
{
    const QList<QMenu*> menus = window->findChildren<QMenu*>();
    QList<Pending> now;
    // Shared by the connections of all menus, so the list outlives this call and whichever menu
    // opens first empties it for the rest.
    auto later = std::make_shared<QList<Pending>>();
    // With no menu nothing would ever trigger the deferred icons, so they are then set at once.
    for (Pending& icon : mIcons)
        (deferActions && icon.action && !menus.isEmpty() ? *later : now).append(std::move(icon));
    mIcons.clear();
    SetOn(window, now);
    if (later->isEmpty())
        return;
    // Every menu's first show sets them all; later shows find none left.
    for (QMenu* menu : menus) {
        // The window is the connection's context, so the captured pointer is not used after the
        // window has gone.
        QObject::connect(menu, &QMenu::aboutToShow, window, [window, later] {
            SetOn(window, *later);
            later->clear();
        });
    }
}
