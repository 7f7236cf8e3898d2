#pragma once
// The real DTM as a frame creates and drives it: by its ProgID, in the test frame's apartment,
// given the test frame's container. The frame's documents are those of the DTM base's tests.
#include <gtest/gtest.h>

#include <comdef.h>

#include <string>

#include "Fdt100.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "YorlanSatellite01.h"
#include "platform/com/ComPtr.h"
#include "tests/dtmbase/DTMBaseTestSupport.h"

namespace devicetest {

using dtmbasetest::B;
using dtmbasetest::DeviceTypeDocument;
using dtmbasetest::FrameChannel;
using dtmbasetest::kHartProtocol;
using dtmbasetest::MemoryStream;
using dtmbasetest::OutText;
using dtmbasetest::Rewind;
using dtmbasetest::Text;
using dtmbasetest::UserInformation;

// The fixture of the DTM base's tests, with the real DTM in place of the test DTM.
class DeviceDtmFixture : public dtmbasetest::DtmFixture {
public:
    void SetUp() override
    {
        DtmFixture::SetUp();
        ASSERT_EQ(S_OK, m_frame.CreateDtm());
        m_dtm = m_frame.Dtm();
    }
    void TearDown() override
    {
        // Released the way a frame releases it, so no DTM outlives its test.
        if (m_dtm) {
            VARIANT_BOOL released = VARIANT_FALSE;
            if (SUCCEEDED(m_dtm->PrepareToRelease(&released)) && released == VARIANT_TRUE)
                PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease");
        }
        m_frame.ReleaseDtm();
        DtmFixture::TearDown();
    }

    // A new instance, given the frame, the device type and the user, as a frame starts a new DTM.
    void MakeConfigured()
    {
        ASSERT_EQ(S_OK, As<IPersistStreamInit>()->InitNew());
        VARIANT_BOOL result = VARIANT_FALSE;
        ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->Environment(B(L"SYS"), m_frame.ContainerInterface(), &result), result));
        ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->InitNew(B(DeviceTypeDocument()), &result), result));
        ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->Config(B(UserInformation(L"planningEngineer")), &result), result));
    }

    // A new DTM of frame that loads the data set saved in stream and is given the frame, as a frame
    // opens a stored project; null when a step failed.
    CComPtr<IDtm> LoadStored(frame::CTestFrame& frame, IStream* stream)
    {
        if (frame.CreateDtm() != S_OK)
            return nullptr;
        CComPtr<IDtm> dtm = frame.Dtm();
        CComPtr<IPersistStreamInit> persist;
        persist.QueryFrom(dtm);
        VARIANT_BOOL result = VARIANT_FALSE;
        if (!persist || persist->Load(stream) != S_OK ||
            Call(dtm->Environment(B(L"SYS2"), frame.ContainerInterface(), &result), result) != VARIANT_TRUE)
            return nullptr;
        return dtm;
    }

    // An item read through the controls' services: its text, and the call's result.
    std::wstring Item(long id, HRESULT* hr = nullptr) { return Item(std::to_wstring(id), hr); }
    std::wstring Item(const std::wstring& tag, HRESULT* hr = nullptr)
    {
        _variant_t value;
        const HRESULT result = As<IDTMBaseServices>()->GetItem(B(tag), &value);
        if (hr)
            *hr = result;
        else
            EXPECT_EQ(S_OK, result) << tag;
        if (FAILED(result) || V_VT(&value) != VT_BSTR)
            return L"<none>";
        return Text(V_BSTR(&value));
    }
    VARIANT_BOOL SetItem(long id, const _variant_t& value) { return SetItem(std::to_wstring(id), value); }
    VARIANT_BOOL SetItem(const std::wstring& tag, const _variant_t& value)
    {
        VARIANT_BOOL accepted = VARIANT_FALSE;
        EXPECT_EQ(S_OK, As<IDTMBaseServices>()->SetItem(B(tag), value, &accepted)) << tag;
        return accepted;
    }

    std::vector<std::wstring> ErrorMessages()
    {
        std::vector<std::wstring> texts;
        for (const frame::FrameCall& call : m_frame.Container().Log().CallsOf(L"IDtmEvents::OnErrorMessage"))
            texts.push_back(call.args.size() > 1 ? call.args[1] : L"");
        return texts;
    }
};

} // namespace devicetest
