#include "device/HartDevice.h"

#include "foundation/Conversions.h"
#include "foundation/Logger.h"
#include "foundation/SourceLocation.h"

#include <memory>

namespace {
// Response codes above this one mean the command did not reach the device or failed there.
const unsigned kLastAnsweredCode = 128;
const int kRequestCapacity = 100;
} // namespace

CHartDevice::CHartDevice() : m_traceLogLevel(LOG_LEVEL_INFO) {}

CHartDevice::~CHartDevice() = default;

bool CHartDevice::SendCmd(int command)
{
    try {
        if (!IsConnected()) {
            m_trace << "The device is not connected!" << std::endl;
            FlushTrace();
            return false;
        }
        HartResponseStatus status;
        status.deviceStatus = 0;
        status.isCommandResponse = 1;
        status.responseCode = 0;

        uint8_t buffer[kRequestCapacity];
        const int packed = Pack(command, buffer, kRequestCapacity);
        FlushTrace();
        const _bstr_t request = packed > 0 ? CConversions::byte_array_to_string(buffer, packed) : _bstr_t(L"");

        const _bstr_t response = DataExchange(static_cast<unsigned char>(command), &status, request);
        lastResponseCode = status.responseCode;
        lastDeviceStatus = status.deviceStatus;
        if (status.responseCode > kLastAnsweredCode) {
            // The code as a number: as a character it would put a raw control byte into the log.
            m_trace << "communication failed: Code(" << static_cast<unsigned>(status.responseCode) << ")";
            FlushTrace();
            return false;
        }

        unsigned long length = 0;
        std::unique_ptr<unsigned char[]> data;
        if (response.length() > 0)
            data.reset(CConversions::to_byte_array(response, length, false));
        // A refusal or warning of the device may come without data; a success must bring the
        // whole layout, and so must any answer that brings data at all.
        if (!data && status.responseCode != 0)
            return true;
        const int decoded = Unpack(command, data.get(), static_cast<int>(length));
        if (decoded < 0) {
            m_trace << "Response too short at command " << command << ": " << length << " of "
                    << ResponseLength(command) << " data bytes" << std::endl;
            FlushTrace();
            return false;
        }
        if (data)
            FlushTrace();
        return true;
    } catch (const CBaseException& failure) {
        m_trace << "The communication failed at command " << command << std::endl;
        FlushTrace();
        throw CHartCommException(failure);
    }
}

void CHartDevice::FlushTrace()
{
    const std::string text = m_trace.str();
    m_trace.str(std::string());
    m_trace.clear();
    GetLogger()->Log(m_traceLogLevel, _bstr_t(L""), CODE_SITE(L"CHartDevice::SendCmd"), _bstr_t(text.c_str()),
                     _bstr_t(L""));
}
