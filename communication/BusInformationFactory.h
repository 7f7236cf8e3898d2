#pragma once
// Picks the bus-information class for a protocol id.
#include <comutil.h>

class CBusInformation;

// A new object for the protocol, owned by the caller; null for a protocol that none serves.
CBusInformation* CreateBusInformation(const _bstr_t& protocolId);
// Makes a further protocol known: its objects are clones of the prototype, which the process
// owns from now on (a prototype already registered for the id is replaced).
void RegisterBusInformationPrototype(const _bstr_t& protocolId, CBusInformation* prototype);
