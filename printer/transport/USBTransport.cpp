// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/transport/USBTransport.h"

#include "base/Bundle.h"

#include <QFileInfo>
#include <QLibrary>
#include <climits>

// --- The plug-in ---

USBCommPlugin::USBCommPlugin(const Bundle& bundle)
    : mPath(QFileInfo(bundle.PlugInPath(QString::fromLatin1(kFileName))).absoluteFilePath())
{
}

USBCommPlugin::~USBCommPlugin() = default;

USBCommPlugin& USBCommPlugin::Main()
{
    static USBCommPlugin sMain(Bundle::Main());
    return sMain;
}

PrinterStatus USBCommPlugin::Load()
{
    if (mBundle)
        return mBundleLoadErr;

    // An absolute path to a file that exists: QLibrary then never consults
    // the working directory or a library search path.
    const QFileInfo file(mPath);
    if (!file.isAbsolute() || !file.isFile()) {
        mBundleLoadErr = kPrinterPluginMissing;
        return mBundleLoadErr;
    }
    mBundle = std::make_unique<QLibrary>(mPath);

    // resolve() loads the library on first use; a file that does not load
    // resolves nothing and stays failed like a missing function.
    ScanProc = reinterpret_cast<USBCommScanProc>(mBundle->resolve(kUSBCommFunctionNames[0]));
    GetAddressProc = reinterpret_cast<USBCommGetAddressProc>(mBundle->resolve(kUSBCommFunctionNames[1]));
    GetNameProc = reinterpret_cast<USBCommGetNameProc>(mBundle->resolve(kUSBCommFunctionNames[2]));
    OpenProc = reinterpret_cast<USBCommOpenProc>(mBundle->resolve(kUSBCommFunctionNames[3]));
    CloseProc = reinterpret_cast<USBCommCloseProc>(mBundle->resolve(kUSBCommFunctionNames[4]));
    ReadProc = reinterpret_cast<USBCommReadProc>(mBundle->resolve(kUSBCommFunctionNames[5]));
    WriteProc = reinterpret_cast<USBCommWriteProc>(mBundle->resolve(kUSBCommFunctionNames[6]));

    const bool complete = ScanProc && GetAddressProc && GetNameProc && OpenProc && CloseProc && ReadProc && WriteProc;
    mBundleLoadErr = complete ? kPrinterOK : kPrinterPluginUnusable;
    return mBundleLoadErr;
}

PrinterStatus PrinterStatusFromUSBComm(int32_t status)
{
    switch (status) {
    case kUSBCommOK: return kPrinterOK;
    case kUSBCommInvalidParam: return kPrinterBadDeviceRequest;
    case kUSBCommAccess: return kPrinterAccessDenied;
    case kUSBCommNoDevice:
    case kUSBCommNotFound: return kPrinterNoDevice;
    case kUSBCommBusy: return kPrinterDeviceBusy;
    case kUSBCommTimeout: return kPrinterTimedOut;
    case kUSBCommNoMemory:
    case kUSBCommNotSupported: return kPrinterSystemError;
    default: return kPrinterIOError;
    }
}

// --- The transport ---

USBTransport::USBTransport(const PrinterConnectInfo& info, USBCommPlugin& plugin) : mConnectInfo(info), mPlugin(plugin)
{
}

USBTransport::~USBTransport()
{
    // A device still claimed would stay away from the system's printer
    // driver, and from every later connection, until the program ends.
    if (mDeviceHandle != 0 && mPlugin.Load() == kPrinterOK)
        mPlugin.CloseProc(mDeviceHandle);
}

QString USBTransport::CopyTransportName() { return Bundle::Main().CopyLocalizedString(QStringLiteral("USB")); }

PrinterStatus USBTransport::OpenLink()
{
    if (const PrinterStatus status = mPlugin.Load(); status != kPrinterOK)
        return status;
    int32_t handle = 0;
    // The plug-in wants a NUL-terminated address; QByteArray keeps one.
    const PrinterStatus status = PrinterStatusFromUSBComm(mPlugin.OpenProc(mConnectInfo.address.constData(), &handle));
    if (status == kPrinterOK)
        mDeviceHandle = handle;
    return status;
}

PrinterStatus USBTransport::CloseLink()
{
    if (mDeviceHandle == 0)
        return kPrinterNotConnected;
    const PrinterStatus status = PrinterStatusFromUSBComm(mPlugin.CloseProc(mDeviceHandle));
    if (status == kPrinterOK)
        mDeviceHandle = 0;
    return status;
}

void USBTransport::DiscardWaiting()
{
    if (mDeviceHandle == 0)
        return;
    // The plug-in's Read returns at once with 0 when nothing waits; a
    // printer that keeps sending is read for a bounded amount only.
    char scrap[4096];
    for (int reads = 0; reads < 256 && mPlugin.ReadProc(mDeviceHandle, scrap, sizeof scrap) > 0; ++reads) {
    }
}

int32_t USBTransport::Read(char* buffer, uint32_t maximum)
{
    if (mDeviceHandle == 0)
        return kPrinterNotConnected;
    const int32_t count = mPlugin.ReadProc(mDeviceHandle, buffer, maximum);
    return count >= 0 ? count : PrinterStatusFromUSBComm(count);
}

int32_t USBTransport::Write(const char* buffer, uint32_t length)
{
    if (mDeviceHandle == 0)
        return kPrinterNotConnected;
    const int32_t sent = mPlugin.WriteProc(mDeviceHandle, buffer, length);
    if (sent < 0)
        return PrinterStatusFromUSBComm(sent);
    return uint32_t(sent) == length ? sent : kPrinterIOError;
}
