// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped USB plug-in: printer-class interfaces through libusb 1.0.
//
// Statuses are libusb's own negative error codes. Everything runs on the
// caller's thread (the program's main thread); nothing here starts a thread.

#define USBCOMM_PLUGIN
#include "usb/USBComm.h"

#include "DeviceID.h"
#include "PrinterInterface.h"
#include "ReadBuffer.h"
#include "USBAddress.h"

#include <libusb.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// "Read" is polled by a reader that keeps its own 20-second timer, so an
// empty read must come back quickly.
constexpr unsigned kReadTimeoutMs = 15;
// A printer busy with a job may hold off its OUT endpoint for a while; a
// write gives up only after this long without a single byte taken.
constexpr unsigned kWriteTimeoutMs = 1000;
constexpr unsigned kWriteStallLimitMs = 20000;
constexpr unsigned kControlTimeoutMs = 1000;
static_assert(ReadBuffer::kTimedOut == LIBUSB_ERROR_TIMEOUT);
// The table's statuses are libusb's numbers, passed on as they are.
static_assert(kUSBCommIOError == int(LIBUSB_ERROR_IO) && kUSBCommInvalidParam == int(LIBUSB_ERROR_INVALID_PARAM)
              && kUSBCommAccess == int(LIBUSB_ERROR_ACCESS) && kUSBCommNoDevice == int(LIBUSB_ERROR_NO_DEVICE)
              && kUSBCommNotFound == int(LIBUSB_ERROR_NOT_FOUND) && kUSBCommBusy == int(LIBUSB_ERROR_BUSY)
              && kUSBCommTimeout == int(LIBUSB_ERROR_TIMEOUT) && kUSBCommOverflow == int(LIBUSB_ERROR_OVERFLOW)
              && kUSBCommPipe == int(LIBUSB_ERROR_PIPE) && kUSBCommInterrupted == int(LIBUSB_ERROR_INTERRUPTED)
              && kUSBCommNoMemory == int(LIBUSB_ERROR_NO_MEM) && kUSBCommNotSupported == int(LIBUSB_ERROR_NOT_SUPPORTED)
              && kUSBCommOther == int(LIBUSB_ERROR_OTHER));
constexpr size_t kWriteChunk = 65536;
constexpr uint8_t kRequestGetDeviceID = 0;
// Class request, to an interface, device to host.
constexpr uint8_t kRequestTypeGetDeviceID = 0xA1;

struct ScannedPrinter {
    std::string address;
    std::string name;
};

struct OpenPrinter {
    libusb_device_handle* device = nullptr;
    PrinterInterface interface;
    bool reattachKernelDriver = false;
    std::unique_ptr<ReadBuffer> received;
};

void Release(OpenPrinter& printer)
{
    libusb_release_interface(printer.device, printer.interface.interfaceNumber);
    // Hand the printer back to the kernel's usblp driver, which had it before.
    if (printer.reattachKernelDriver)
        libusb_attach_kernel_driver(printer.device, printer.interface.interfaceNumber);
    libusb_close(printer.device);
    printer.device = nullptr;
}

struct State {
    libusb_context* context = nullptr;
    std::vector<ScannedPrinter> printers;
    std::map<int32_t, OpenPrinter> open;
    int32_t nextHandle = 1;

    ~State()
    {
        for (auto& [handle, printer] : open)
            Release(printer);
        if (context)
            libusb_exit(context);
    }
};

State& TheState()
{
    static State sState;
    return sState;
}

// libusb may be unusable here (no usbfs, a sandbox); that is a status, and
// the next call tries again.
int EnsureContext()
{
    State& state = TheState();
    if (state.context)
        return LIBUSB_SUCCESS;
    libusb_context* context = nullptr;
    const int status = libusb_init(&context);
    if (status != LIBUSB_SUCCESS)
        return status;
    state.context = context;
    return LIBUSB_SUCCESS;
}

struct ConfigDeleter {
    void operator()(libusb_config_descriptor* config) const { libusb_free_config_descriptor(config); }
};
using ConfigPtr = std::unique_ptr<libusb_config_descriptor, ConfigDeleter>;

struct DeviceListDeleter {
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};
using DeviceListPtr = std::unique_ptr<libusb_device*, DeviceListDeleter>;

// The configuration in use, or the first one of a device not configured yet,
// with its index (GET_DEVICE_ID asks for the index, not the value).
ConfigPtr CurrentConfig(libusb_device* device, uint8_t* index)
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS || !config) {
        *index = 0;
        if (libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS)
            return nullptr;
        return ConfigPtr(config);
    }
    *index = 0;
    libusb_device_descriptor descriptor;
    if (libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS) {
        for (uint8_t i = 0; i < descriptor.bNumConfigurations; ++i) {
            libusb_config_descriptor* candidate = nullptr;
            if (libusb_get_config_descriptor(device, i, &candidate) != LIBUSB_SUCCESS)
                continue;
            const bool same = candidate->bConfigurationValue == config->bConfigurationValue;
            libusb_free_config_descriptor(candidate);
            if (same) {
                *index = i;
                break;
            }
        }
    }
    return ConfigPtr(config);
}

std::string ReadStringDescriptor(libusb_device_handle* handle, uint8_t index)
{
    if (index == 0)
        return {};
    // The first language the device offers; US English when it lists none.
    uint8_t languages[255];
    uint16_t language = 0x0409;
    const int count = libusb_get_string_descriptor(handle, 0, 0, languages, sizeof languages);
    if (count >= 4 && languages[1] == LIBUSB_DT_STRING)
        language = static_cast<uint16_t>(languages[2] | languages[3] << 8);

    uint8_t buffer[255];
    const int length = libusb_get_string_descriptor(handle, index, language, buffer, sizeof buffer);
    if (length < 2)
        return {};
    std::string text = StringDescriptorToUTF8(buffer, static_cast<size_t>(length));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    return text;
}

std::string ReadDeviceID(libusb_device_handle* handle, uint8_t configIndex, const PrinterInterface& interface)
{
    uint8_t buffer[1024];
    const int length =
        libusb_control_transfer(handle, kRequestTypeGetDeviceID, kRequestGetDeviceID, configIndex,
                                static_cast<uint16_t>(interface.interfaceNumber << 8 | interface.altSetting), buffer,
                                sizeof buffer, kControlTimeoutMs);
    if (length < 2)
        return {};
    return DeviceIDFromTransfer(buffer, static_cast<size_t>(length));
}

struct DeviceFacts {
    USBAddress address;
    PrinterInterface interface;
    uint8_t configIndex = 0;
    uint8_t configValue = 0;
    uint8_t serialIndex = 0;
    uint8_t manufacturerIndex = 0;
    uint8_t productIndex = 0;
};

// What the descriptors alone tell about a device; nothing when it has no
// usable printer interface. Needs no access to the device itself.
std::optional<DeviceFacts> Describe(libusb_device* device)
{
    libusb_device_descriptor descriptor;
    if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS)
        return std::nullopt;
    DeviceFacts facts;
    const ConfigPtr config = CurrentConfig(device, &facts.configIndex);
    if (!config)
        return std::nullopt;
    const auto interface = ChoosePrinterInterface(*config);
    if (!interface)
        return std::nullopt;

    facts.interface = *interface;
    facts.configValue = config->bConfigurationValue;
    facts.address.vendor = descriptor.idVendor;
    facts.address.product = descriptor.idProduct;
    facts.address.bus = libusb_get_bus_number(device);
    uint8_t ports[7];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth > 0)
        facts.address.ports.assign(ports, ports + depth);
    facts.serialIndex = descriptor.iSerialNumber;
    facts.manufacturerIndex = descriptor.iManufacturer;
    facts.productIndex = descriptor.iProduct;
    return facts;
}

// While usblp holds the interface it answers GET_DEVICE_ID for us: it
// keeps the printer's ID in sysfs.
std::string ReadKernelDeviceID(const DeviceFacts& facts)
{
    const std::string name =
        SysfsInterfaceName(facts.address.bus, facts.address.ports, facts.configValue, facts.interface.interfaceNumber);
    if (name.empty())
        return {};
    std::ifstream file("/sys/bus/usb/devices/" + name + "/ieee1284_id");
    std::string id;
    std::getline(file, id);
    return id;
}

ScannedPrinter Identify(libusb_device* device, DeviceFacts facts)
{
    std::string deviceIDName;
    std::string maker;
    std::string model;
    // Serial number and names need the device opened; without the right to
    // open it, the printer is still listed, by port and by its identifiers.
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) == LIBUSB_SUCCESS) {
        facts.address.serial = ReadStringDescriptor(handle, facts.serialIndex);
        // While the kernel's printer driver holds the interface this class
        // request is refused; the ID it keeps and the string descriptors
        // still answer.
        deviceIDName = DisplayNameFromDeviceID(ReadDeviceID(handle, facts.configIndex, facts.interface));
        maker = ReadStringDescriptor(handle, facts.manufacturerIndex);
        model = ReadStringDescriptor(handle, facts.productIndex);
        libusb_close(handle);
    }
    if (deviceIDName.empty())
        deviceIDName = DisplayNameFromDeviceID(ReadKernelDeviceID(facts));

    ScannedPrinter printer;
    printer.address = FormatUSBAddress(facts.address);
    printer.name = !deviceIDName.empty() ? deviceIDName : CombineMakerAndModel(maker, model);
    if (printer.name.empty()) {
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "USB printer %04x:%04x", facts.address.vendor, facts.address.product);
        printer.name = fallback;
    }
    return printer;
}

int32_t NewHandle(State& state)
{
    while (state.open.count(state.nextHandle) || state.nextHandle <= 0)
        state.nextHandle = state.nextHandle <= 0 || state.nextHandle == INT32_MAX ? 1 : state.nextHandle + 1;
    return state.nextHandle++;
}

// Finds and opens the device the address names.
int OpenMatching(const USBAddress& wanted, libusb_device_handle** handle, DeviceFacts* found)
{
    libusb_device** raw = nullptr;
    const ssize_t count = libusb_get_device_list(TheState().context, &raw);
    if (count < 0)
        return static_cast<int>(count);
    const DeviceListPtr list(raw);

    int status = LIBUSB_ERROR_NO_DEVICE;
    for (ssize_t i = 0; i < count; ++i) {
        auto facts = Describe(raw[i]);
        if (!facts || facts->address.vendor != wanted.vendor || facts->address.product != wanted.product)
            continue;
        libusb_device_handle* candidate = nullptr;
        if (wanted.serial.empty()) {
            if (!USBAddressMatches(wanted, facts->address))
                continue;
            status = libusb_open(raw[i], &candidate);
            if (status != LIBUSB_SUCCESS)
                return status;
        } else {
            // The serial number is only known once the device is open.
            if (const int opened = libusb_open(raw[i], &candidate); opened != LIBUSB_SUCCESS) {
                status = opened;
                continue;
            }
            facts->address.serial = ReadStringDescriptor(candidate, facts->serialIndex);
            if (!USBAddressMatches(wanted, facts->address)) {
                libusb_close(candidate);
                continue;
            }
        }
        *handle = candidate;
        *found = *facts;
        return LIBUSB_SUCCESS;
    }
    return status;
}

OpenPrinter* FindOpen(int32_t handle)
{
    auto& open = TheState().open;
    const auto it = open.find(handle);
    return it == open.end() ? nullptr : &it->second;
}

} // namespace

extern "C" {

int32_t Scan(void)
{
    State& state = TheState();
    state.printers.clear();
    if (const int status = EnsureContext(); status != LIBUSB_SUCCESS)
        return status;

    libusb_device** raw = nullptr;
    const ssize_t count = libusb_get_device_list(state.context, &raw);
    if (count < 0)
        return static_cast<int32_t>(count);
    const DeviceListPtr list(raw);
    for (ssize_t i = 0; i < count; ++i) {
        if (auto facts = Describe(raw[i]))
            state.printers.push_back(Identify(raw[i], std::move(*facts)));
    }
    return static_cast<int32_t>(std::min<size_t>(state.printers.size(), INT32_MAX));
}

const char* GetAddress(uint32_t index)
{
    const auto& printers = TheState().printers;
    return index < printers.size() ? printers[index].address.c_str() : nullptr;
}

const char* GetName(uint32_t index)
{
    const auto& printers = TheState().printers;
    return index < printers.size() ? printers[index].name.c_str() : nullptr;
}

int32_t Open(const char* address, int32_t* handle)
{
    if (!address || !handle)
        return LIBUSB_ERROR_INVALID_PARAM;
    const auto wanted = ParseUSBAddress(address);
    if (!wanted)
        return LIBUSB_ERROR_INVALID_PARAM;
    if (const int status = EnsureContext(); status != LIBUSB_SUCCESS)
        return status;

    OpenPrinter printer;
    DeviceFacts facts;
    if (const int status = OpenMatching(*wanted, &printer.device, &facts); status != LIBUSB_SUCCESS)
        return status;
    printer.interface = facts.interface;
    printer.received = std::make_unique<ReadBuffer>(printer.interface.inMaxPacket);

    // usblp owns the interface while no one else talks to the printer; it
    // gets it back on Close.
    const uint8_t number = printer.interface.interfaceNumber;
    if (libusb_kernel_driver_active(printer.device, number) == 1) {
        if (const int status = libusb_detach_kernel_driver(printer.device, number); status != LIBUSB_SUCCESS) {
            libusb_close(printer.device);
            return status;
        }
        printer.reattachKernelDriver = true;
    }
    int status = libusb_claim_interface(printer.device, number);
    if (status == LIBUSB_SUCCESS && printer.interface.altSetting != 0)
        status = libusb_set_interface_alt_setting(printer.device, number, printer.interface.altSetting);
    if (status != LIBUSB_SUCCESS) {
        Release(printer);
        return status;
    }

    State& state = TheState();
    const int32_t id = NewHandle(state);
    state.open.emplace(id, std::move(printer));
    *handle = id;
    return LIBUSB_SUCCESS;
}

int32_t Close(int32_t handle)
{
    auto& open = TheState().open;
    const auto it = open.find(handle);
    if (it == open.end())
        return LIBUSB_ERROR_INVALID_PARAM;
    // Even an unplugged printer's handle is gone after this; reporting
    // failure would only leave the caller holding a dead handle.
    Release(it->second);
    open.erase(it);
    return LIBUSB_SUCCESS;
}

int32_t Read(int32_t handle, void* buffer, uint32_t maxLength)
{
    OpenPrinter* printer = FindOpen(handle);
    if (!printer || (!buffer && maxLength))
        return LIBUSB_ERROR_INVALID_PARAM;
    return printer->received->Read(buffer, maxLength, [printer](uint8_t* into, size_t capacity, size_t* transferred) {
        int count = 0;
        const int status = libusb_bulk_transfer(printer->device, printer->interface.bulkIn, into,
                                                static_cast<int>(capacity), &count, kReadTimeoutMs);
        *transferred = count > 0 ? static_cast<size_t>(count) : 0;
        if (status == LIBUSB_ERROR_PIPE)
            libusb_clear_halt(printer->device, printer->interface.bulkIn);
        return status;
    });
}

int32_t Write(int32_t handle, const void* buffer, uint32_t length)
{
    OpenPrinter* printer = FindOpen(handle);
    if (!printer || (!buffer && length) || length > INT32_MAX)
        return LIBUSB_ERROR_INVALID_PARAM;

    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(buffer));
    uint32_t sent = 0;
    unsigned stalledMs = 0;
    while (sent < length) {
        const int chunk = static_cast<int>(std::min<uint32_t>(length - sent, kWriteChunk));
        int transferred = 0;
        const int status = libusb_bulk_transfer(printer->device, printer->interface.bulkOut, bytes + sent, chunk,
                                                &transferred, kWriteTimeoutMs);
        sent += static_cast<uint32_t>(std::max(transferred, 0));
        if (status == LIBUSB_SUCCESS)
            continue;
        if (status != LIBUSB_ERROR_TIMEOUT) {
            if (status == LIBUSB_ERROR_PIPE)
                libusb_clear_halt(printer->device, printer->interface.bulkOut);
            return status;
        }
        stalledMs = transferred > 0 ? 0 : stalledMs + kWriteTimeoutMs;
        if (stalledMs >= kWriteStallLimitMs)
            return LIBUSB_ERROR_TIMEOUT;
    }
    return static_cast<int32_t>(sent);
}

} // extern "C"
