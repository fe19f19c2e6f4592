// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ProfilePreview.h"

#include "base/Bundle.h"
#include "base/TesselInfo.h"
#include "profile/ColorProfile.h"
#include "profile/PrinterText.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Larger than any profile a printer could hold; a file past it is not read.
constexpr qint64 kMaxProfileBytes = qint64(128) << 20;
// This is both the smallest file size accepted and the exact number of bytes read to judge a file.
constexpr int kIccHeaderBytes = 128;
constexpr int kDiagramGap = 6;

// Each byte is widened to uint32_t before its shift, because a plain unsigned char would become a
// signed int and 0x80 or more shifted by 24 would not fit. The bytes 00 00 02 0C give 2 * 256 + 12
// = 524.
uint32_t BigEndian32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Tries the theme's icon for the exact type, then the theme's generic one, then Qt's own provider,
// since a theme may lack either name and then yields a null icon.
QIcon FileIcon(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileInfo(path));
    return icon;
}

} // namespace

// One computation, shared by its worker thread and the widget. The worker alone writes gamut until
// done is set, and the widget reads gamut only after that. The worker holds a raw pointer to the
// job, so the job must keep its address and outlive the thread.
struct GamutJob {
    std::atomic<bool> done {false};
    std::optional<ProfileGamut> gamut;
    std::thread thread;
};

bool LooksLikeProfileFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Opened without waiting, and judged by what was opened: a pipe or a
    // device put in place of the file is never read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat facts {};
    // The size must lie between 128 bytes and 128 MiB, both included.
    bool looks = ::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size >= kIccHeaderBytes
        && facts.st_size <= kMaxProfileBytes;
    if (looks) {
        unsigned char header[kIccHeaderBytes];
        ssize_t got = 0;
        // A read may return fewer bytes than asked for, so it repeats until the header is full. An
        // interrupted read is tried again; end of file or an error leaves got short, which the
        // test below rejects.
        while (got < kIccHeaderBytes) {
            const ssize_t n = ::read(fd, header + got, size_t(kIccHeaderBytes - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        // An ICC header opens with the profile's size. A short header counts as 0, so bytes that
        // were never filled are not looked at.
        const uint32_t stated = got == kIccHeaderBytes ? BigEndian32(header) : 0;
        // The signature sits at offset 36. Bytes after the profile are allowed: a 600-byte file
        // stating 524 passes, while one stating 700 is cut short and fails.
        looks = got == kIccHeaderBytes && std::equal(header + 36, header + 40, "acsp") && stated >= kIccHeaderBytes
            && stated <= facts.st_size;
    }
    ::close(fd);
    return looks;
}

// The bundle is kept by reference and used again at every change of file and in painting, so it
// must outlive the widget.
ProfilePreview::ProfilePreview(const Bundle& bundle, QWidget* parent) : QWidget(parent), mBundle(bundle)
{
    setObjectName(QStringLiteral("profilePreview"));
    setAccessibleName(TesselInfo(&bundle).GetLabel(1));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Only while a computation runs, which is a fraction of a second.
    mJobPoll.setInterval(4);
    connect(&mJobPoll, &QTimer::timeout, this, &ProfilePreview::CollectGamut);
}

// Destroying a std::thread that is still joinable ends the program, and a running worker still
// writes to its job. So this blocks until the slowest computation is finished.
ProfilePreview::~ProfilePreview()
{
    for (const std::unique_ptr<GamutJob>& job : mJobs)
        job->thread.join();
}

QSize ProfilePreview::sizeHint() const { return {250, 420}; }
QSize ProfilePreview::minimumSizeHint() const { return {200, TextBlockHeight() + 2 * kMargin}; }

// Clears all that belonged to the last file before looking at the new one, so a path that fails a
// check leaves the empty state. Setting the same path again does nothing, even if the file's
// contents have changed since.
void ProfilePreview::SetFile(const QString& path)
{
    if (path == mPath)
        return;
    mPath = path;
    mValid = false;
    mTexts.clear();
    mIcon = QIcon();
    mGamut.reset();
    // A job for the previous file runs on in mJobs; no longer being mJob, its result is dropped by
    // CollectGamut.
    mJob = nullptr;
    if (LooksLikeProfileFile(path)) {
        ColorProfile profile(path);
        profile.SetBundle(&mBundle);
        if (profile.IsValidFile()) {
            mValid = true;
            TesselInfo info(&mBundle);
            QString size = info.GetLabel(7);
            // The label carries a %d placeholder. The number is written with the locale's digit
            // grouping, so 1234567 reads 1,234,567 in US English.
            size.replace(QStringLiteral("%d"), QLocale().toString(qulonglong(profile.GetSize())));
            mTexts = {
                {info.GetLabel(1), ShownText(profile.GetDescription())},
                {info.GetLabel(2), size},
                {info.GetLabel(3), profile.GetDate()},
                {info.GetLabel(4), profile.GetColorSpace()},
                {info.GetLabel(5), profile.GetDeviceClass()},
                {info.GetLabel(6), ShownText(profile.GetCopyright())},
            };
            mIcon = FileIcon(path);
            // Profiles of other colour spaces start no job: they show texts and icon, and mGamut
            // stays empty.
            if (profile.GetColorSpaceSignature() == 0x52474220 /* 'RGB ' */
                || profile.GetColorSpaceSignature() == 0x434D594B /* 'CMYK' */) {
                auto owned = std::make_unique<GamutJob>();
                // This pointer stays good after owned moves into mJobs, because only the ownership
                // moves and not the job. Growth of the vector does not move the job either.
                GamutJob* job = owned.get();
                const qint64 size = profile.GetSize();
                // Path and size are captured by value and the widget not at all, so the worker
                // touches nothing that a later SetFile changes.
                job->thread = std::thread([job, path, size] {
                    QFile file(path);
                    if (file.open(QIODevice::ReadOnly)) {
                        const QByteArray bytes = file.read(size);
                        // Fewer bytes than the size read earlier means the file changed or failed
                        // meanwhile; gamut then stays empty and no diagram is drawn.
                        if (bytes.size() == size)
                            job->gamut = ComputeProfileGamut(bytes);
                    }
                    // This must be the worker's last write. The release store pairs with the
                    // acquire load in CollectGamut, which makes gamut visible there.
                    job->done.store(true, std::memory_order_release);
                });
                mJob = job;
                mJobs.push_back(std::move(owned));
                mJobPoll.start();
            }
        }
    }
    update();
}

// Runs on each tick of mJobPoll and sweeps every job, as several can be pending after quick
// changes of file.
void ProfilePreview::CollectGamut()
{
    for (auto it = mJobs.begin(); it != mJobs.end();) {
        GamutJob* job = it->get();
        if (!job->done.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        // The worker has set done and has nothing left to do, so this hardly waits. It must come
        // before the erase, which destroys the thread object.
        job->thread.join();
        if (job == mJob) {
            mGamut = std::move(job->gamut);
            // Cleared before the erase frees the job, or mJob would dangle and IsComputingGamut
            // would stay true.
            mJob = nullptr;
            update();
        }
        it = mJobs.erase(it);
    }
    if (mJobs.empty())
        mJobPoll.stop();
}

// For a 250 by 420 area at the origin and a 160 pixel text block, the text starts at y 250 and the
// room above it is 240. The icon is 128 square at (61, 10), and the diagram gets the 100 pixels
// from y 144 to the gap above the text, centred at x 75.
ProfilePreview::Layout ProfilePreview::ComputeLayout(const QRect& area, int textHeight)
{
    Layout layout;
    const QRect inset = area.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    layout.textBlock = QRect(inset.left(), inset.top() + inset.height() - textHeight, inset.width(), textHeight);

    const int roomTop = area.top() + kMargin;
    const int textTop = layout.textBlock.top();
    const int room = textTop - roomTop;
    int diagramTop = roomTop;
    if (room > kMinIconRoom) {
        const int side = std::min(room, kMaxIconSide);
        layout.icon = QRect(area.left() + (area.width() - side) / 2, roomTop, side, side);
        // QRect::bottom() is the last row inside the rectangle, hence the 1 added to reach the row
        // below it.
        diagramTop = layout.icon.bottom() + 1 + kDiagramGap;
    }
    const int height = textTop - kDiagramGap - diagramTop;
    const int side = std::min(height, inset.width());
    // With enough width, room of 54 to 64 pixels gives a diagram without an icon, 65 to 187 an
    // icon alone, and 188 or more both, since the icon and two gaps take 140.
    if (side >= kMinDiagramSide)
        layout.diagram = QRect(inset.left() + (inset.width() - side) / 2, diagramTop + (height - side) / 2, side, side);
    return layout;
}

QFont ProfilePreview::LabelFont() const
{
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(true);
    return font;
}

QFont ProfilePreview::ValueFont() const
{
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

// Measures with the same two fonts that LayoutElements and paintEvent use; a different font here
// would break the fit. Heights of 15 and 15 give 6 * 30 + 1 = 181, while 13 and 13 give 157 and so
// the minimum of 160.
int ProfilePreview::TextBlockHeight() const
{
    const int element = QFontMetrics(LabelFont()).height() + QFontMetrics(ValueFont()).height();
    // One pixel more than six elements: an element must end before the bottom.
    return std::max(kTextBlockHeight, 6 * element + 1);
}

std::vector<ProfilePreview::Element> ProfilePreview::LayoutElements(const QRect& area) const
{
    std::vector<Element> elements;
    const QFontMetrics labelMetrics(LabelFont());
    const QFontMetrics valueMetrics(ValueFont());
    QRect rect = ComputeLayout(area, TextBlockHeight()).textBlock;
    // Taken once as the line just past the block, because rect shrinks from the top as elements
    // are placed.
    const int bottom = rect.top() + rect.height();
    for (const auto& [label, value] : mTexts) {
        const int labelHeight = labelMetrics.height();
        const int valueHeight = valueMetrics.height();
        // With elements of 30 pixels in a block of 181, the sixth ends at offset 180 and still
        // passes this test.
        if (rect.top() + labelHeight + valueHeight >= bottom)
            continue;
        Element element;
        element.label = label;
        element.labelRect = QRect(rect.left(), rect.top(), rect.width(), labelHeight);
        // A very narrow widget would otherwise give a negative width.
        const int valueWidth = std::max(0, rect.width() - kValueIndent);
        // Cut at the end: the start of a description says most.
        element.value = valueMetrics.elidedText(value, Qt::ElideRight, valueWidth);
        element.valueRect = QRect(rect.left() + kValueIndent, rect.top() + labelHeight, valueWidth, valueHeight);
        rect.setTop(rect.top() + labelHeight + valueHeight);
        elements.push_back(element);
    }
    return elements;
}

void ProfilePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!mValid) {
        // An empty column beside the list would look like a fault.
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin), Qt::AlignCenter | Qt::TextWordWrap,
                         mBundle.CopyLocalizedString(QStringLiteral("NavPreviewEmpty")));
        return;
    }
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::Antialiasing);
    // LayoutElements computes the same layout from the same inputs, so the texts cannot run into
    // the icon or the diagram.
    const Layout layout = ComputeLayout(rect(), TextBlockHeight());

    painter.setPen(palette().color(QPalette::WindowText));
    for (const Element& element : LayoutElements(rect())) {
        painter.setFont(LabelFont());
        painter.drawText(element.labelRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, element.label);
        painter.setFont(ValueFont());
        painter.drawText(element.valueRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, element.value);
    }
    if (!layout.icon.isEmpty() && !mIcon.isNull())
        mIcon.paint(&painter, layout.icon, Qt::AlignCenter);
    // DrawDiagram dereferences mGamut, so this check is its precondition. Until the job is
    // collected the space stays blank.
    if (!layout.diagram.isEmpty() && mGamut)
        DrawDiagram(painter, layout.diagram);
}

void ProfilePreview::DrawDiagram(QPainter& painter, const QRect& square) const
{
    // x from 0 to 0.8, y from 0 to 0.9, one scale for both.
    const double scale = (square.width() - 2) / 0.9;
    // For a square 92 pixels wide the scale is 100 pixels per unit. The x range then takes 80 of
    // the 90 inner pixels, and 5 are left on each side to centre it.
    const QPointF origin(square.left() + 1 + (square.width() - 2 - 0.8 * scale) / 2, square.bottom() - 1);
    // Widget y grows downwards and chromaticity y upwards, so y is subtracted from the bottom
    // origin.
    auto toPixel = [&](const QPointF& xy) { return QPointF(origin.x() + xy.x() * scale, origin.y() - xy.y() * scale); };

    const QPalette& colours = palette();
    painter.save();
    painter.setPen(QPen(colours.color(QPalette::Mid), 1));
    painter.setBrush(colours.color(QPalette::Base));
    // The half-pixel inset puts the one-pixel pen on pixel centres, which keeps the frame sharp
    // under antialiasing.
    painter.drawRect(QRectF(square).adjusted(0.5, 0.5, -0.5, -0.5));

    // The spectral colours, closed by the line of purples.
    QPolygonF locus;
    for (const QPointF& xy : SpectralLocus())
        locus << toPixel(xy);
    painter.setPen(QPen(colours.color(QPalette::WindowText), 1));
    painter.setBrush(colours.color(QPalette::AlternateBase));
    painter.drawPolygon(locus);

    QPolygonF outline;
    for (const QPointF& xy : mGamut->outline)
        outline << toPixel(xy);
    QColor fill = colours.color(QPalette::Highlight);
    // An alpha of 70 out of 255 lets the locus drawn before it show through.
    fill.setAlpha(70);
    painter.setPen(QPen(colours.color(QPalette::Highlight), 1.5));
    painter.setBrush(fill);
    painter.drawPolygon(outline);

    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.color(QPalette::Highlight));
    for (const QPointF& xy : mGamut->primaries)
        painter.drawEllipse(toPixel(xy), 2.5, 2.5);
    // The pen was switched off for the dots, and the white point's cross needs one again.
    painter.setPen(QPen(colours.color(QPalette::WindowText), 1));
    const QPointF white = toPixel(mGamut->white);
    painter.drawLine(white - QPointF(3, 0), white + QPointF(3, 0));
    painter.drawLine(white - QPointF(0, 3), white + QPointF(0, 3));

    QFont caption = ValueFont();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    painter.setFont(caption);
    painter.setPen(colours.color(QPalette::PlaceholderText));
    painter.drawText(square.adjusted(4, 2, -4, -2), Qt::AlignRight | Qt::AlignTop,
                     mBundle.CopyLocalizedString(QStringLiteral("NavDiagramCaption")));
    painter.restore();
}
