#pragma once
// One channel of a DTM: the FDT object through which a frame reaches the devices below the DTM
// (sub-topology, children's addresses, scans) and communicates through it. The channel holds no
// communication or topology logic of its own: it checks the owning DTM's state, its own
// configuration and its supported protocols, and hands each request to the two handlers of the
// DTM that created it. Its tag and extended values live as channel properties in the owning
// DTM's repository, so they are saved with the DTM's data set.
//
// Single-threaded like the DTM's apartment: every call, from the frame and from the owner, comes
// on that thread, and the handlers run synchronously on it.
#include <windows.h>
#include <comutil.h>

#include "Fdt100.h"
#include "YorlanSatellite01.h"
#include "foundation/MethodBody.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

class IChannelOwner;
class CRepository;
class IChannelRequestHandler;
class IChannelHandler;

namespace ChannelMode {
enum : unsigned long {
    // Communication, function-block, sub-topology and scan interfaces.
    Communication = 1,
    // Communication and function-block interfaces.
    ModuleSlot = 2,
    // Keeps the extended channel properties (protection, frame-application tag).
    ProcessValue = 4,
};
} // namespace ChannelMode

class CChannel : public CComObjectRootEx<CComSingleThreadModel>,
                 // No class id: a channel is made only by its DTM, never from outside.
                 public CComCoClass<CChannel, &CLSID_NULL>,
                 public IDispatchImpl<IChannelConfiguration, &IID_IChannelConfiguration,
                                      &LIBID_YORLANSATELLITE_01Lib, 1, 0>,
                 public IDispatchImpl<IFdtChannel, &IID_IFdtChannel, &LIBID_Fdt100, 1, 20100>,
                 public IDispatchImpl<IFdtChannelSubTopology, &IID_IFdtChannelSubTopology, &LIBID_Fdt100, 1, 20100>,
                 public IDispatchImpl<IFdtChannelSubTopology2, &IID_IFdtChannelSubTopology2, &LIBID_Fdt100, 1, 20100>,
                 public IDispatchImpl<IFdtCommunication, &IID_IFdtCommunication, &LIBID_Fdt100, 1, 20100>,
                 public IDispatchImpl<IFdtFunctionBlockData, &IID_IFdtFunctionBlockData, &LIBID_Fdt100, 1, 20100>,
                 public IDispatchImpl<IFdtChannelScan, &IID_IFdtChannelScan, &LIBID_Fdt100, 1, 20100>,
                 public CMethodBody {
public:
    BEGIN_COM_MAP(CChannel)
        COM_INTERFACE_ENTRY(IChannelConfiguration)
        COM_INTERFACE_ENTRY2(IDispatch, IChannelConfiguration)
        COM_INTERFACE_ENTRY(IFdtChannel)
        COM_INTERFACE_ENTRY_FUNC(IID_IFdtCommunication, 0, QueryChannelInterface)
        COM_INTERFACE_ENTRY_FUNC(IID_IFdtChannelScan, 0, QueryChannelInterface)
        COM_INTERFACE_ENTRY_FUNC(IID_IFdtChannelSubTopology, 0, QueryChannelInterface)
        COM_INTERFACE_ENTRY_FUNC(IID_IFdtChannelSubTopology2, 0, QueryChannelInterface)
        COM_INTERFACE_ENTRY_FUNC(IID_IFdtFunctionBlockData, 0, QueryChannelInterface)
    END_COM_MAP()

    CChannel();
    ~CChannel();
    // Builds the parameter and protocols documents; a channel without them is not created.
    HRESULT FinalConstruct();

    // Keeps the five values unchanged. The owner, the handlers and the context are not counted:
    // the DTM that creates the channel keeps them valid for the channel's lifetime.
    void Initialize(unsigned long channelModes, IChannelOwner* owner, IChannelRequestHandler* requestHandler,
                    IChannelHandler* channelHandler, void* requestContext);

    // --- IChannelConfiguration (the owning DTM's; no state-machine condition) ---
    HRESULT STDMETHODCALLTYPE SetParameterXML(BSTR parameterXml) override;
    HRESULT STDMETHODCALLTYPE GetParameterXML(BSTR* parameterXml) override;
    HRESULT STDMETHODCALLTYPE IsChannelProtected(VARIANT_BOOL* isProtected) override;
    HRESULT STDMETHODCALLTYPE GetChannelModes(long* modes) override;
    HRESULT STDMETHODCALLTYPE GetChannelId(BSTR* channelId) override;
    HRESULT STDMETHODCALLTYPE SetChannelId(BSTR channelId) override;
    HRESULT STDMETHODCALLTYPE GetChannelTag(BSTR* tag) override;
    HRESULT STDMETHODCALLTYPE SetChannelTag(BSTR tag) override;
    HRESULT STDMETHODCALLTYPE GetSupportedProtocolsXML(BSTR* protocolsXml) override;
    HRESULT STDMETHODCALLTYPE AddSupportedProtocol(BSTR protocolId, BSTR protocolName) override;
    HRESULT STDMETHODCALLTYPE SetChannelAddressInfo(BSTR address, BSTR busCategory, BSTR deviceTag, long slot,
                                                    VARIANT_BOOL enabled) override;
    HRESULT STDMETHODCALLTYPE GetChannelProperty(BSTR name, BSTR* value) override;

    // --- IFdtChannel ---
    HRESULT STDMETHODCALLTYPE GetChannelPath(BSTR* path) override;
    HRESULT STDMETHODCALLTYPE GetChannelParameters(BSTR parameterPath, BSTR protocolId, BSTR* parameters) override;
    HRESULT STDMETHODCALLTYPE SetChannelParameters(BSTR parameterPath, BSTR protocolId, BSTR parameters,
                                                   VARIANT_BOOL* accepted) override;

    // --- IFdtChannelSubTopology ---
    HRESULT STDMETHODCALLTYPE ScanRequest(BSTR invokeId, VARIANT_BOOL* accepted) override;
    HRESULT STDMETHODCALLTYPE ValidateAddChild(BSTR childSystemTag, VARIANT_BOOL* allowed) override;
    HRESULT STDMETHODCALLTYPE ValidateRemoveChild(BSTR childSystemTag, VARIANT_BOOL* allowed) override;
    HRESULT STDMETHODCALLTYPE OnAddChild(BSTR childSystemTag) override;
    HRESULT STDMETHODCALLTYPE OnRemoveChild(BSTR childSystemTag) override;

    // --- IFdtChannelSubTopology2 (the FDT name is misspelt; kept) ---
    HRESULT STDMETHODCALLTYPE SetChildrenAdresses(BSTR deviceList, BSTR* result) override;

    // --- IFdtCommunication ---
    HRESULT STDMETHODCALLTYPE Abort(BSTR abortDocument) override;
    HRESULT STDMETHODCALLTYPE ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId,
                                             BSTR request, VARIANT_BOOL* accepted) override;
    HRESULT STDMETHODCALLTYPE DisconnectRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* accepted) override;
    HRESULT STDMETHODCALLTYPE TransactionRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* accepted) override;
    HRESULT STDMETHODCALLTYPE GetSupportedProtocols(BSTR* protocols) override;
    HRESULT STDMETHODCALLTYPE SequenceBegin(BSTR request, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE SequenceStart(BSTR request, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE SequenceEnd(BSTR request, VARIANT_BOOL* result) override;

    // --- IFdtFunctionBlockData ---
    HRESULT STDMETHODCALLTYPE SelectFBInstance(BSTR systemTag, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE GetFBInstanceData(BSTR systemTag, BSTR* result) override;

    // --- IFdtChannelScan ---
    HRESULT STDMETHODCALLTYPE ScanRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* accepted) override;
    HRESULT STDMETHODCALLTYPE CancelAction(BSTR invokeId, VARIANT_BOOL* result) override;

    // The property's repository key: "ChannelProperty::" + identifier + "::" + name.
    _bstr_t MakePropertyKey(const _bstr_t& name) const;

private:
    // The interfaces the channel modes decide on, in the order they are tested.
    static HRESULT QueryChannelInterface(void* self, REFIID iid, void** ppv, DWORD_PTR data);

    // --- CMethodBody: the owning DTM's tag (empty without an owner) and its state machine ---
    _bstr_t BodyTag() override;
    void VerifyBodyCondition(unsigned long condition) override;
    void Warn(const CodeSite& site, const _bstr_t& text, const _bstr_t& value) noexcept;
    // 528 before Initialize.
    IChannelOwner& Owner(const wchar_t* function) const;
    IChannelRequestHandler& RequestHandler(const wchar_t* function) const;
    CRepository& Repository() const;

    bool IsProcessValueChannel() const;
    // False when no protocol was added; 526 when the protocols document does not validate.
    bool IsProtocolSupported(const _bstr_t& protocolId);
    bool HasSupportedProtocol() const;
    _bstr_t SupportedProtocolsXML();
    // The rule of ValidateAddChild; raises 557 when no required protocol of the child is carried here.
    void RequireSupportedChildProtocol(IXMLDOMDocument2* childParameters);

    // --- identity, properties and parameters ---
    CComPtr<IXMLDOMDocument2> CreateParameterTemplate() const;
    // Loads a parameter text (526 with the text when it does not load; 559 for a "/" in the tag).
    CComPtr<IXMLDOMDocument2> ValidateChannelParameters(const _bstr_t& parameters, bool validate);
    // The values a parameter document gives the channel properties; a protection value that is
    // no boolean text raises the conversion's error.
    struct ChannelProperties;
    ChannelProperties ReadChannelProperties(IXMLDOMDocument2* document) const;
    void WriteChannelProperties(const ChannelProperties& properties);
    // Stores the document's tag and, for a process-value channel, its non-empty extended values.
    // Every value is read and checked before the first is written, so a refused document stores nothing.
    void StoreChannelProperties(IXMLDOMDocument2* document);
    // The stored properties into the document's existing attributes.
    void FillParameterDocument(IXMLDOMDocument2* document);
    void RefreshParameterDocument();
    // The repository's "CRepository: Item not found" for a property never stored.
    _bstr_t GetProperty(const _bstr_t& name) const;
    // False for a property never stored.
    bool TryGetProperty(const _bstr_t& name, _bstr_t& value) const;
    void SetProperty(const _bstr_t& name, const _bstr_t& value);
    _bstr_t ParameterXML();

    unsigned long m_channelModes;
    _bstr_t m_channelId;
    IChannelOwner* m_owner;
    IChannelRequestHandler* m_requestHandler;
    IChannelHandler* m_channelHandler;
    void* m_requestContext;
    CComPtr<IXMLDOMDocument2> m_parameterDocument;
    CComPtr<IXMLDOMDocument2> m_protocolsDocument;
    const _bstr_t m_idXPath;
    const _bstr_t m_tagXPath;
    const _bstr_t m_protectionXPath;
    const _bstr_t m_frameApplicationTagXPath;
};
