/*
 * Keeps a counted reference to one device node until destruction.
 */
#include "communication/DtmDevice.h"

CDtmDevice::CDtmDevice(IXMLDOMNode* node) : m_node(node) {}

CDtmDevice::~CDtmDevice() = default;
