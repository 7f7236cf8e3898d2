// The channel's identity and parameters: the identifier set once, the tag and the extended values
// kept as "ChannelProperty::" entries of the owning DTM's repository, the parameter document
// rebuilt from them, and the frame's reads and writes of the channel parameters, where a refused
// document changes nothing, unlocks what it locked and is reported to the frame.
#include "tests/communication/ChannelTestSupport.h"

#include "foundation/Repository.h"
#include "foundation/StreamWrapper.h"

#include <stdexcept>

namespace {

using namespace channeltest;

// The hexadecimal literals have the top bit set and are therefore unsigned, while HRESULT is
// signed; the cast lets EXPECT_EQ compare values of one type. This code is the answer while the
// channel has no identifier.
const HRESULT NotInitialized = static_cast<HRESULT>(0x80040210);
// SetParameterXML answers this once a true protection value is stored for a process-value channel,
// however valid the new document is.
const HRESULT Protected = static_cast<HRESULT>(0x80040241);
// Answer of SetParameterXML to text that does not parse, to a slash in the tag and to a protection
// value that is no boolean. The frame's SetChannelParameters meets such documents with S_OK and a
// false flag instead.
const HRESULT InvalidXml = static_cast<HRESULT>(0x8004020E);

// A channel-parameter document as a frame or the owning DTM writes it.
std::wstring ChannelDocument(const std::wstring& id, const std::wstring& tag, const std::wstring& extra = L"",
                             const std::wstring& typeName = L"Basic")
{
    // The arguments are pasted in without escaping, so an apostrophe, ampersand or less-than sign
    // in them would break the document. `extra` must be complete attributes:
    // frameApplicationTag='FA-1' lands behind fdt:id inside FDTBasicChannel, without a namespace
    // prefix.
    return L"<?xml version='1.0'?><FDT xmlns='x-schema:FDTBasicChannelParameterSchema.xml' "
           L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><FDTChannelType><fdt:VersionInformation name='" +
           typeName + L"'/></FDTChannelType><FDTBasicChannel fdt:tag='" + tag + L"' fdt:id='" + id + L"' " + extra +
           L"/></FDT>";
}

// Properties live in the owner's repository and not in the channel, so they outlast a channel and
// are found again by a later one with the same identifier. Tests that create channels in a loop
// therefore start a round with what the round before stored.
class ChannelParametersTest : public TopologyTest {
protected:
    // A channel as its DTM sets it up: created, named and given the HART protocol.
    CComPtr<IChannelConfiguration> Channel(unsigned long modes, const wchar_t* id = L"CH1", bool withHandler = true)
    {
        // Assigning drops the fixture's reference to the previous channel, so Fdt() switches to
        // the new one; a test's own pointer can still keep the old channel alive.
        m_channel = CreateChannel(modes, withHandler);
        CComPtr<IChannelConfiguration> configuration = As<IChannelConfiguration>(m_channel);
        configuration->AddSupportedProtocol(_bstr_t(HartProtocol), _bstr_t(L"HART"));
        // Passing null leaves the channel unnamed. Setting an identifier also stores the
        // placeholder tag, which is why tests set their own tag only afterwards.
        if (id)
            configuration->SetChannelId(_bstr_t(id));
        return configuration;
    }
    // Borrowed pointer without a reference of its own; it is good until the next Channel() call or
    // a release of m_channel.
    IFdtChannel* Fdt() { return m_channel; }

    // The stored property, or "<none>".
    std::wstring Property(const std::wstring& key)
    {
        // A key that was not stored makes GetValue throw; turning that into a text lets tests
        // compare a missing entry as simply as a value. It differs from the empty text, so an
        // entry stored empty is not mistaken for a missing one.
        try {
            return Text(_bstr_t(owner->Repository().GetValue(_bstr_t(key.c_str()))));
        } catch (const std::runtime_error&) {
            return L"<none>";
        }
    }
    std::wstring Tag(IChannelConfiguration* configuration)
    {
        OutText tag;
        // EXPECT and not ASSERT, because googletest's fatal assertions need a function returning
        // void; after a failure the helper still returns what the text holds.
        EXPECT_EQ(S_OK, configuration->GetChannelTag(&tag));
        return tag.Str();
    }
    std::wstring ParameterXml(IChannelConfiguration* configuration)
    {
        OutText xml;
        EXPECT_EQ(S_OK, configuration->GetParameterXML(&xml));
        return xml.Str();
    }
    bool IsProtected(IChannelConfiguration* configuration)
    {
        // Preset to false, so a call that writes nothing reads as unprotected, besides the failed
        // expectation. The comparison below is with VARIANT_TRUE, which is -1 and not 1.
        VARIANT_BOOL isProtected = VARIANT_FALSE;
        EXPECT_EQ(S_OK, configuration->IsChannelProtected(&isProtected));
        return isProtected == VARIANT_TRUE;
    }
    static bool Logged(const testsupport::LogCapture& log, const std::string& text)
    {
        // Plain substring search in what the capture has collected so far, so the capture has to
        // exist before the call whose message is looked for.
        return log.Text().find(text) != std::string::npos;
    }

    CComPtr<IFdtChannel> m_channel;
};

// --- identity ---

TEST_F(ChannelParametersTest, WithoutIdentifierTheParametersAreRefusedAndPropertiesHaveAnEmptyIdentifierPart)
{
    CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::Communication, nullptr);
    OutText xml;
    EXPECT_EQ(NotInitialized, channel->GetParameterXML(&xml));
    EXPECT_TRUE(xml.IsNull());
    // The document names CH1, yet the channel does not take its identifier from there: without an
    // earlier SetChannelId the call is refused.
    EXPECT_EQ(NotInitialized, channel->SetParameterXML(_bstr_t(ChannelDocument(L"CH1", L"T").c_str())));
    EXPECT_EQ(S_OK, channel->SetChannelTag(_bstr_t(L"EARLY")));
    // The key is the prefix, the identifier and the property name joined by "::". With an empty
    // identifier nothing stands between the two separators, which leaves four colons in a row.
    EXPECT_EQ(L"EARLY", Property(L"ChannelProperty::::tag"));
    EXPECT_EQ(L"EARLY", Tag(channel));
    OutText id;
    EXPECT_EQ(S_OK, channel->GetChannelId(&id));
    EXPECT_FALSE(id.IsNull());
    EXPECT_EQ(L"", id.Str());
}

TEST_F(ChannelParametersTest, TheIdentifierIsSetOnceAndAnotherOneIsIgnoredWithAWarning)
{
    CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::Communication);
    {
        // The inner scope ends this capture before the next one begins. Repeating the same
        // identifier is silent; only a differing one logs.
        testsupport::LogCapture log;
        EXPECT_EQ(S_OK, channel->SetChannelId(_bstr_t(L"CH1")));
        EXPECT_FALSE(Logged(log, "Channel ID ignored. Already set!"));
    }
    testsupport::LogCapture log;
    // The caller still gets S_OK; the log entry and the unchanged identifier are the signs that
    // the call was ignored.
    EXPECT_EQ(S_OK, channel->SetChannelId(_bstr_t(L"CH2")));
    EXPECT_TRUE(Logged(log, "Level: 2, TV-OWNER"));
    EXPECT_TRUE(Logged(log, "Channel ID ignored. Already set!"));
    EXPECT_TRUE(Logged(log, "CH2"));
    OutText id;
    EXPECT_EQ(S_OK, channel->GetChannelId(&id));
    EXPECT_EQ(L"CH1", id.Str());
    // Naming a channel stores a tag under its key, so a missing CH2 entry shows that the ignored
    // call stopped before that step.
    EXPECT_EQ(L"<none>", Property(L"ChannelProperty::CH2::tag"));
}

TEST_F(ChannelParametersTest, TheFirstIdentifierStoresThePlaceholderTagAndShowsInTheTemplate)
{
    CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::Communication);
    EXPECT_EQ(L"CHANNEL_TAG", Property(L"ChannelProperty::CH1::tag"));
    EXPECT_EQ(L"CHANNEL_TAG", Tag(channel));
    CComPtr<IXMLDOMDocument2> document = Parse(ParameterXml(channel));
    ASSERT_TRUE(document);
    CComPtr<IXMLDOMElement> root;
    document->get_documentElement(root.put());
    // The string is handed over to the caller, who must free it. Expectations do not leave the
    // test, so SysFreeString below is reached even when the comparison fails.
    BSTR uri = nullptr;
    root->get_namespaceURI(&uri);
    EXPECT_EQ(L"x-schema:FDTBasicChannelParameterSchema.xml", Text(uri));
    SysFreeString(uri);
    EXPECT_EQ(L"CH1", Value(document, L"/FDT/FDTBasicChannel/@fdt:id"));
    EXPECT_EQ(L"CHANNEL_TAG", Value(document, L"/FDT/FDTBasicChannel/@fdt:tag"));
    EXPECT_EQ(1, Count(document, L"/FDT/FDTChannelType/fdt:VersionInformation[@name = '']"));

    // The stored tag is put in when the document is read: the same channel answered CHANNEL_TAG
    // before and TV-CH1 now, with no SetParameterXML in between.
    EXPECT_EQ(S_OK, channel->SetChannelTag(_bstr_t(L"TV-CH1")));
    EXPECT_EQ(L"TV-CH1", Value(Parse(ParameterXml(channel)), L"/FDT/FDTBasicChannel/@fdt:tag"));
}

TEST_F(ChannelParametersTest, NullOutPointersAnswerEPointer)
{
    CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::Communication | ChannelMode::ProcessValue);
    // The channel is named, so the refusal for a missing identifier cannot take the place of the
    // answer to the null pointer.
    EXPECT_EQ(E_POINTER, channel->GetParameterXML(nullptr));
    EXPECT_EQ(E_POINTER, channel->IsChannelProtected(nullptr));
    EXPECT_EQ(E_POINTER, channel->GetChannelId(nullptr));
    EXPECT_EQ(E_POINTER, channel->GetChannelTag(nullptr));
}

// --- the parameter document from the owning DTM ---

TEST_F(ChannelParametersTest, ATagIsStoredUncheckedButADocumentWithASlashInItsTagIsRefused)
{
    CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::Communication);
    EXPECT_EQ(S_OK, channel->SetChannelTag(_bstr_t(L"A/B")));
    EXPECT_EQ(L"A/B", Tag(channel));
    // Reset to a third value, so the last check can tell a kept tag from both slashed ones:
    // neither A/B nor C/D may show up.
    EXPECT_EQ(S_OK, channel->SetChannelTag(_bstr_t(L"PLAIN")));
    EXPECT_EQ(InvalidXml, channel->SetParameterXML(_bstr_t(ChannelDocument(L"CH1", L"C/D").c_str())));
    EXPECT_EQ(L"PLAIN", Tag(channel));
}

TEST_F(ChannelParametersTest, AProcessValueChannelKeepsProtectionAndIsThenClosedToNewDocuments)
{
    CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::Communication | ChannelMode::ProcessValue);
    const std::wstring document =
        ChannelDocument(L"CH1", L"TV-PV", L"protectedByChannelAssignment='true' frameApplicationTag='FA-1'");
    EXPECT_EQ(S_OK, channel->SetParameterXML(_bstr_t(document.c_str())));
    // The document says 'true' but the store holds the digit, so later readers need not know the
    // spelling; frameApplicationTag is kept as written.
    EXPECT_EQ(L"1", Property(L"ChannelProperty::CH1::protectedByChannelAssignment"));
    EXPECT_EQ(L"FA-1", Property(L"ChannelProperty::CH1::frameApplicationTag"));
    EXPECT_EQ(L"TV-PV", Tag(channel));
    EXPECT_TRUE(IsProtected(channel));
    // The new document is valid and asks for no protection itself. The stored value alone closes
    // the channel, and that is decided before the new tag is stored.
    EXPECT_EQ(Protected, channel->SetParameterXML(_bstr_t(ChannelDocument(L"CH1", L"OTHER").c_str())));
    EXPECT_EQ(L"TV-PV", Tag(channel));
}

TEST_F(ChannelParametersTest, AnyOtherChannelStoresOnlyTheTagAndIsNeverProtected)
{
    // Communication is 1, ModuleSlot 2 and ProcessValue 4, so 0 to 3 are the combinations without
    // the process-value bit.
    for (const unsigned long modes : {0ul, 1ul, 2ul, 3ul}) {
        // Planting a true protection makes both directions visible: a channel that heeded it would
        // refuse the document below, and one that stored the document's '0' would change it.
        owner->Repository().SetValue(_bstr_t(L"ChannelProperty::CH1::protectedByChannelAssignment"), _variant_t(L"1"));
        CComPtr<IChannelConfiguration> channel = Channel(modes);
        const std::wstring document =
            ChannelDocument(L"CH1", L"TV-PLAIN", L"protectedByChannelAssignment='0' frameApplicationTag='FA-1'");
        EXPECT_EQ(S_OK, channel->SetParameterXML(_bstr_t(document.c_str()))) << modes;
        EXPECT_EQ(L"TV-PLAIN", Tag(channel));
        EXPECT_EQ(L"1", Property(L"ChannelProperty::CH1::protectedByChannelAssignment")) << modes;
        EXPECT_EQ(L"<none>", Property(L"ChannelProperty::CH1::frameApplicationTag")) << modes;
        EXPECT_FALSE(IsProtected(channel)) << modes;
    }
}

TEST_F(ChannelParametersTest, ARefusedDocumentLeavesDocumentAndPropertiesAsTheyWere)
{
    CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::Communication | ChannelMode::ProcessValue);
    // The type name `Previous` differs from the helper's default `Basic`, so swapping in a refused
    // document would change the text compared below even if tag and identifier were restored.
    ASSERT_EQ(S_OK, channel->SetParameterXML(_bstr_t(
                        ChannelDocument(L"CH1", L"TV-OLD", L"frameApplicationTag='FA-OLD'", L"Previous").c_str())));
    const std::wstring before = ParameterXml(channel);
    const std::wstring refused[] = {
        L"",
        L"<FDT><FDTBasicChannel>",
        ChannelDocument(L"CH1", L"TV/NEW"),
        // a protection value that is no boolean text, after a tag that would have been taken
        ChannelDocument(L"CH1", L"TV-NEW", L"protectedByChannelAssignment='yes' frameApplicationTag='FA-NEW'"),
    };
    // The state is not reset between rounds, so a change that slips through in one case also fails
    // those after it. In the last case the tag is valid and stands next to the bad value, so the
    // values must be checked before the first is stored.
    for (const std::wstring& document : refused) {
        EXPECT_EQ(InvalidXml, channel->SetParameterXML(_bstr_t(document.c_str()))) << document;
        EXPECT_EQ(L"TV-OLD", Tag(channel)) << document;
        EXPECT_EQ(L"FA-OLD", Property(L"ChannelProperty::CH1::frameApplicationTag")) << document;
        // The accepted document had no protection attribute, so no such entry exists; a refused
        // document must not create one, not even with a false value.
        EXPECT_EQ(L"<none>", Property(L"ChannelProperty::CH1::protectedByChannelAssignment")) << document;
        EXPECT_EQ(before, ParameterXml(channel)) << document;
    }
}

TEST_F(ChannelParametersTest, TheTemplateNeverGainsTheExtendedAttributes)
{
    CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::ProcessValue);
    // Written straight to the repository, so no document carried these attributes. Stored values
    // alone add nothing to the template, whereas a document accepted with frameApplicationTag does
    // show a later value of it.
    owner->Repository().SetValue(_bstr_t(L"ChannelProperty::CH1::protectedByChannelAssignment"), _variant_t(L"0"));
    owner->Repository().SetValue(_bstr_t(L"ChannelProperty::CH1::frameApplicationTag"), _variant_t(L"FA"));
    CComPtr<IXMLDOMDocument2> document = Parse(ParameterXml(channel));
    ASSERT_TRUE(document);
    EXPECT_EQ(0, Count(document, L"//@protectedByChannelAssignment"));
    EXPECT_EQ(0, Count(document, L"//@frameApplicationTag"));
}

TEST_F(ChannelParametersTest, PropertiesAreSavedWithTheDataSetAndFoundAgainByTheSameIdentifier)
{
    CComPtr<IChannelConfiguration> first = Channel(ChannelMode::ProcessValue);
    const std::wstring saved =
        ChannelDocument(L"CH1", L"TV-SAVED", L"protectedByChannelAssignment='1' frameApplicationTag='FA'");
    ASSERT_EQ(S_OK, first->SetParameterXML(_bstr_t(saved.c_str())));
    CComPtr<IStream> stream = CStreamWrapper::CreateMemoryStream();
    {
        // The writer goes out of scope before the stream is rewound, so writing is finished when
        // reading begins.
        CStreamWrapper writer(stream);
        owner->Repository().Save(writer);
    }
    // Both references to the channel go first, since the channel works on this owner's repository.
    // The fixture's pointer must then be replaced, because Property() reads through it.
    first.Release();
    m_channel.Release();
    delete owner;
    owner = new COwnerStandIn(Frame());
    // Saving leaves the stream at its end; without going back to position 0 the reader would find
    // no data.
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    {
        CStreamWrapper reader(stream);
        owner->Repository().Load(reader);
    }
    CComPtr<IChannelConfiguration> again = Channel(ChannelMode::ProcessValue);
    EXPECT_TRUE(IsProtected(again));
    EXPECT_EQ(L"FA", Property(L"ChannelProperty::CH1::frameApplicationTag"));
    // Naming the channel again stores its template's tag.
    EXPECT_EQ(L"CHANNEL_TAG", Tag(again));
}

// --- the channel parameters through IFdtChannel ---

TEST_F(ChannelParametersTest, TheChannelHandlersAnswerGoesOutUnlessItIsUnsupportedInAnyCase)
{
    Channel(ChannelMode::Communication);
    // The word is compared without regard to case and becomes an empty text. Other text is passed
    // on as it is, without being parsed, as the broken markup in the last row shows.
    const struct {
        const wchar_t* handlerAnswer;
        const wchar_t* answered;
    } cases[] = {
        {L"UNSUPPORTED", L""},
        {L"unsupported", L""},
        {L"UnSupported", L""},
        {L"<not even xml", L"<not even xml"},
    };
    for (const auto& c : cases) {
        handler.parametersAnswer = c.handlerAnswer;
        OutText parameters;
        EXPECT_EQ(S_OK, Fdt()->GetChannelParameters(_bstr_t(L""), _bstr_t(HartProtocol), &parameters));
        EXPECT_FALSE(parameters.IsNull());
        EXPECT_EQ(c.answered, parameters.Str()) << c.handlerAnswer;
    }
    // The handler is given the identifier and the protocol but not the first argument of the
    // frame's call. The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ((std::vector<std::wstring>{L"CH1", HartProtocol}), handler.calls.back().args);
}

TEST_F(ChannelParametersTest, WithoutAnAnswerOfTheHandlerASupportedProtocolGetsTheChannelsOwnDocument)
{
    for (const bool withHandler : {true, false}) {
        CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::Communication, L"CH1", withHandler);
        // Needed in each round, since naming the second channel has put the placeholder tag back.
        channel->SetChannelTag(_bstr_t(L"TV-OWN"));
        OutText parameters;
        EXPECT_EQ(S_OK, Fdt()->GetChannelParameters(_bstr_t(L""), _bstr_t(HartProtocol), &parameters));
        EXPECT_EQ(ParameterXml(channel), parameters.Str());
    }
}

TEST_F(ChannelParametersTest, AnUnsupportedProtocolGetsTheTemplateWithTagAndIdentifierAndAWarning)
{
    CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::Communication);
    channel->SetChannelTag(_bstr_t(L"TV-TEMPLATE"));
    testsupport::LogCapture log;
    OutText parameters;
    EXPECT_EQ(S_OK, Fdt()->GetChannelParameters(_bstr_t(L""), _bstr_t(ProfibusProtocol), &parameters));
    CComPtr<IXMLDOMDocument2> document = Parse(parameters.Str());
    ASSERT_TRUE(document);
    EXPECT_EQ(L"CH1", Value(document, L"/FDT/FDTBasicChannel/@fdt:id"));
    EXPECT_EQ(L"TV-TEMPLATE", Value(document, L"/FDT/FDTBasicChannel/@fdt:tag"));
    EXPECT_TRUE(Logged(log, "Protocol is not supported. Did you forget to call AddSupportedProtocol()?"));
    EXPECT_TRUE(Logged(log, "036D1499-387B-11D4-86E1-00E0987270B9"));
}

TEST_F(ChannelParametersTest, ChannelParametersThatCannotBeGatheredAreAnEmptyOrNullText)
{
    // Never named: no tag property, so the template cannot be filled, and no own document.
    Channel(ChannelMode::Communication, nullptr);
    // The two protocols part ways here: for the unsupported one the unfilled template gives an
    // empty text, for the supported one the missing own document gives a null text, both with
    // S_OK.
    OutText parameters;
    EXPECT_EQ(S_OK, Fdt()->GetChannelParameters(_bstr_t(L""), _bstr_t(ProfibusProtocol), &parameters));
    EXPECT_EQ(L"", parameters.Str());
    EXPECT_FALSE(parameters.IsNull());
    EXPECT_EQ(S_OK, Fdt()->GetChannelParameters(_bstr_t(L""), _bstr_t(HartProtocol), &parameters));
    EXPECT_TRUE(parameters.IsNull());

    Channel(ChannelMode::Communication);
    owner->SetState(DtmState::NewEnabled, true, _bstr_t(L""));
    // Cleared so that the final check covers this one call: the state is tested before the handler
    // is asked.
    handler.calls.clear();
    EXPECT_EQ(S_OK, Fdt()->GetChannelParameters(_bstr_t(L""), _bstr_t(HartProtocol), &parameters));
    EXPECT_EQ(L"", parameters.Str());
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(ChannelParametersTest, AcceptedChannelParametersAreStoredUnderTheDataSetLockAndSaved)
{
    CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::Communication | ChannelMode::ProcessValue);
    ASSERT_EQ(S_OK, channel->SetParameterXML(_bstr_t(
                        ChannelDocument(L"CH1", L"TV-OLD", L"frameApplicationTag='FA-OLD'", L"Previous").c_str())));
    const std::wstring document = ChannelDocument(
        L"CH1", L"TV-NEW", L"frameApplicationTag='FA-NEW' protectedByChannelAssignment='false'", L"New");
    VARIANT_BOOL accepted = VARIANT_FALSE;
    EXPECT_EQ(S_OK, Fdt()->SetChannelParameters(_bstr_t(L""), _bstr_t(HartProtocol), _bstr_t(document.c_str()),
                                                &accepted));
    EXPECT_EQ(VARIANT_TRUE, accepted);
    EXPECT_EQ(L"TV-NEW", Tag(channel));
    EXPECT_EQ(L"0", Property(L"ChannelProperty::CH1::protectedByChannelAssignment"));
    EXPECT_EQ(L"FA-NEW", Property(L"ChannelProperty::CH1::frameApplicationTag"));
    // One call in total: the owning DTM's SetParameterXML above did not consult the handler, only
    // the frame's call did. ASSERT also guards the index in the next check.
    ASSERT_EQ(1u, handler.calls.size());
    EXPECT_EQ((std::vector<std::wstring>{L"CH1", HartProtocol, document}), handler.calls[0].args);
    EXPECT_EQ(1u, FrameCalls(L"IFdtContainer::LockDataSet"));
    EXPECT_EQ(1u, FrameCalls(L"IFdtContainer::UnlockDataSet"));
    // Reads as 1 <= count: a save must be requested, but more than one request is allowed, unlike
    // the exact counts for lock and unlock.
    EXPECT_LE(1u, FrameCalls(L"IFdtContainer::SaveRequest"));
    EXPECT_EQ(0u, FrameCalls(L"IDtmEvents::OnErrorMessage"));
    EXPECT_FALSE(owner->GetPersistenceManager()->IsLocked());

    // The channel's own document stays the previous one with the stored values refreshed.
    CComPtr<IXMLDOMDocument2> own = Parse(ParameterXml(channel));
    ASSERT_TRUE(own);
    EXPECT_EQ(L"Previous", Value(own, L"//fdt:VersionInformation/@name"));
    EXPECT_EQ(L"TV-NEW", Value(own, L"/FDT/FDTBasicChannel/@fdt:tag"));
    EXPECT_EQ(L"FA-NEW", Value(own, L"/FDT/FDTBasicChannel/@frameApplicationTag"));
}

TEST_F(ChannelParametersTest, RefusedChannelParametersChangeNothingUnlockAndAreReportedToTheFrame)
{
    // `logged` is a fragment typical of the step that must refuse, which keeps a row from passing
    // because some other check stopped the call first. `prepare` sets up the obstacle after the
    // common reset.
    const struct {
        const char* what;
        std::wstring document;
        const wchar_t* protocol;
        std::function<void()> prepare;
        const char* logged;
    } cases[] = {
        {"foreign identifier", ChannelDocument(L"CH9", L"TV-NEW"), HartProtocol, [] {}, "Invalid XML format"},
        {"ill-formed document", L"<FDT><FDTBasicChannel fdt:id='CH1'>", HartProtocol, [] {}, "Invalid XML format"},
        {"document of another schema",
         L"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
         L"<FDTBasicChannel fdt:tag='TV-NEW' fdt:id='CH1'/></FDT>",
         HartProtocol, [] {}, "Invalid XML format"},
        {"namespace without a schema",
         L"<FDT xmlns='x-schema:NoSuchSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
         L"<FDTBasicChannel fdt:tag='TV-NEW' fdt:id='CH1'/></FDT>",
         HartProtocol, [] {}, "Invalid XML format"},
        {"slash in the tag", ChannelDocument(L"CH1", L"TV/NEW"), HartProtocol, [] {},
         "Tag contains an invalid character"},
        {"protection that is no boolean",
         ChannelDocument(L"CH1", L"TV-NEW", L"protectedByChannelAssignment='maybe'"), HartProtocol, [] {},
         "Input format is not valid"},
        {"handler refuses", ChannelDocument(L"CH1", L"TV-NEW"), HartProtocol,
         [this] { handler.acceptParameters = false; }, "Channel parameters not accepted"},
        {"handler throws", ChannelDocument(L"CH1", L"TV-NEW"), HartProtocol,
         [this] { handler.fault = [] { throw 42; }; }, "Unhandled Exception"},
        {"unknown protocol", ChannelDocument(L"CH1", L"TV-NEW"), ProfibusProtocol, [] {},
         "Protocol is not supported"},
        {"frame refuses the lock", ChannelDocument(L"CH1", L"TV-NEW"), HartProtocol,
         [this] { Frame().Answers().lock = VARIANT_FALSE; }, "DataSet cannot be locked"},
        {"refused condition", ChannelDocument(L"CH1", L"TV-NEW"), HartProtocol,
         [this] { owner->SetState(DtmState::NewEnabled, true, _bstr_t(L"")); },
         "Operation rejected by the state machine"},
    };
    for (const auto& c : cases) {
        CComPtr<IChannelConfiguration> channel = Channel(ChannelMode::Communication | ChannelMode::ProcessValue);
        channel->SetChannelTag(_bstr_t(L"TV-OLD"));
        // Undoes what the preceding row's `prepare` left behind. Without it the refusing handler
        // would still refuse in the row meant to test a throwing one.
        handler.acceptParameters = true;
        handler.fault = nullptr;
        Frame().Answers().lock = VARIANT_TRUE;
        owner->SetState(DtmState::CommunicationSet, true, _bstr_t(L""));
        // Emptied after the reset and before the call, because the locks, unlocks and error
        // messages below are counted per row.
        Frame().Log().Clear();
        c.prepare();
        testsupport::LogCapture log;
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ(S_OK, Fdt()->SetChannelParameters(_bstr_t(L""), _bstr_t(c.protocol), _bstr_t(c.document.c_str()),
                                                    &accepted))
            << c.what;
        EXPECT_EQ(VARIANT_FALSE, accepted) << c.what;
        EXPECT_TRUE(Logged(log, c.logged)) << c.what;
        EXPECT_EQ(L"TV-OLD", Tag(channel)) << c.what;
        EXPECT_EQ(L"<none>", Property(L"ChannelProperty::CH1::protectedByChannelAssignment")) << c.what;
        const std::vector<frame::FrameCall> errors = Frame().Log().CallsOf(L"IDtmEvents::OnErrorMessage");
        ASSERT_EQ(1u, errors.size()) << c.what;
        EXPECT_EQ(L"SetChannelParameters failed!", errors[0].args[1]);
        // Whatever was locked is unlocked again.
        EXPECT_FALSE(owner->GetPersistenceManager()->IsLocked()) << c.what;
        // An unlock is expected only if the lock was asked for and granted. A row refused before
        // locking has no LockDataSet call and expects 0; with the frame's answer set to false it
        // is 0 as well; a row locked once expects 1.
        const bool lockGranted =
            FrameCalls(L"IFdtContainer::LockDataSet") == 1 && Frame().Answers().lock == VARIANT_TRUE;
        const size_t unlocks = lockGranted ? 1 : 0;
        EXPECT_EQ(unlocks, FrameCalls(L"IFdtContainer::UnlockDataSet")) << c.what;
    }
}

} // namespace
