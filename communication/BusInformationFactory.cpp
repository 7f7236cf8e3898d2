#include "communication/BusInformationFactory.h"

#include "communication/HART/SlaveAddressInfo.h"
#include "communication/Profibus/MasterSlaveBusInfo.h"
#include "foundation/StringUtilities.h"

#include <map>
#include <memory>
#include <string>

namespace {

const wchar_t* const HartProtocol = L"036D1498-387B-11D4-86E1-00E0987270B9";
const wchar_t* const MasterSlaveProtocol = L"036D1499-387B-11D4-86E1-00E0987270B9";

std::map<std::wstring, std::unique_ptr<CBusInformation>>& Prototypes()
{
    static std::map<std::wstring, std::unique_ptr<CBusInformation>> prototypes;
    return prototypes;
}

std::wstring Key(const _bstr_t& protocolId)
{
    const wchar_t* text = protocolId;
    return text ? text : L"";
}

} // namespace

CBusInformation* CreateBusInformation(const _bstr_t& protocolId)
{
    if (CStringUtilities::Equals(protocolId, MasterSlaveProtocol, true))
        return new CMasterSlaveBusInfo();
    if (CStringUtilities::Equals(protocolId, HartProtocol, true))
        return new CSlaveAddressInfo();
    auto found = Prototypes().find(Key(protocolId));
    if (found == Prototypes().end() || !found->second)
        return nullptr;
    return found->second->Clone();
}

void RegisterBusInformationPrototype(const _bstr_t& protocolId, CBusInformation* prototype)
{
    Prototypes()[Key(protocolId)].reset(prototype);
}
