// The values a new instance starts with, before it has ever met its device.
#include "device/DTMCoreImpl.h"

namespace {

struct DefaultValue {
    long id;
    const wchar_t* text;
};

// Every value without a row stays empty. 1000/1009 mode and sub-state (Setup), 1005 requested
// mode, 1001/1006 tag, 1002/1007 descriptor, 1010 polling address, 3000 air to open, 3001 message,
// 4003/4007 pressure unit psi, 8000-8008 control parameters and autotune aggressiveness, 9000
// manual setpoint, 16018-16021 partial-stroke triggers, 16037/16038 curves.
const DefaultValue kDefaults[] = {
    {1000, L"0"}, {1001, L"URX Device"}, {1002, L"Default Settings"}, {1003, L"000000"}, {1004, L"0"},
    {1005, L"0"}, {1006, L"URX Device"}, {1007, L"Default Settings"}, {1008, L"0"}, {1009, L"0"},
    {1010, L"0"},
    {3000, L"1"}, {3001, L""},
    {4000, L"108-1-1"}, {4001, L"0"}, {4003, L"6"}, {4004, L"1"}, {4005, L"1"}, {4006, L"0"}, {4007, L"6"},
    {5000, L"10"}, {5001, L"1"}, {5002, L"60"}, {5003, L"3"}, {5004, L"2"}, {5005, L"30"}, {5006, L"120"},
    {5007, L"2"},
    {6000, L"0"}, {6001, L"0"}, {6002, L"0"},
    {7001, L"0"}, {7002, L"0"}, {7003, L"0"}, {7004, L"0"}, {7005, L"0"},
    {8000, L"100"}, {8001, L"160"}, {8002, L"20"}, {8003, L"30"}, {8004, L"0"}, {8005, L"-2"}, {8006, L"13"},
    {8007, L"0"}, {8008, L"0"},
    {9000, L"0"},
    {10000, L"100"}, {10001, L"0"},
    {12002, L"4"}, {12003, L"4"},
    {16000, L"30"}, {16001, L"10"}, {16002, L"60"}, {16003, L"1"}, {16004, L"4"}, {16005, L"0"}, {16006, L"10"},
    {16007, L"10"}, {16008, L"10"}, {16009, L"0"}, {16010, L"0"}, {16011, L"1"}, {16012, L"2"}, {16018, L"1"},
    {16019, L"1"}, {16020, L"1"}, {16021, L"1"}, {16037, L""}, {16038, L""},
};

} // namespace

void CDTMCoreImpl::FillDefaults()
{
    for (const DefaultValue& value : kDefaults)
        SetValue(value.id, _bstr_t(value.text));
    // The stroke request of HART command 179 until an operation sets it.
    m_hart.strokeState = 2;
}
