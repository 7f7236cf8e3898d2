#include "dtmbase/FrameCapabilityTable.h"

// Columns in state order:                                              Up NC NE EC Ru Co GF On GN De CS Zo
const FrameCapability FrameCapabilities[FrameCondition::Count] = {
    {L"IFdtContainer::GetXMLSchemaPath", "..xxxxxxx.x."},                          //  0
    {L"IFdtContainer::LockDataSet", "....xxxxx.x."},                               //  1
    {L"IFdtContainer::SaveRequest", "....xxxxx.x."},                               //  2
    {L"IFdtContainer::UnlockDataSet", "....xxxxx.x."},                             //  3
    {L"IDtmEvents::OnApplicationClosed", "....xxxxx.x."},                          //  4
    {L"IDtmEvents::OnDownloadFinished", ".......x...."},                           //  5
    {L"IDtmEvents::OnErrorMessage", "..xxxxxxx.x."},                               //  6
    {L"IDtmEvents::OnFunctionChanged", "....xxxxx.x."},                            //  7
    {L"IDtmEvents::OnChannelFunctionChanged", "....xxxxx.x."},                     //  8
    {L"IDtmEvents::OnInvokedFunctionFinished", "....xxxxx.x."},                    //  9
    {L"IDtmEvents::OnNavigation", ".....xxxx.x."},                                 // 10
    {L"IDtmEvents::OnOnlineStateChanged", "......xxx.x."},                         // 11
    {L"IDtmEvents::OnParameterChanged", "....xxxxx.x."},                           // 12
    {L"IDtmEvents::OnPreparedToRelease", "...........x"},                          // 13
    {L"IDtmEvents::OnPreparedToReleaseCommunication", "......xxx.x."},             // 14
    {L"IDtmEvents::OnPrint", "....xxxxx.x."},                                      // 15
    {L"IDtmEvents::OnProgress", ".....xxxx.x."},                                   // 16
    {L"IDtmEvents::OnScanResponse", ".......x...."},                               // 17
    {L"IDtmEvents::OnUploadFinished", ".......x...."},                             // 18
    {L"IDtmAuditTrailEvents", ".....xxxx.x."},                                     // 19
    {L"IFdtActiveX", "....xxxxx.x."},                                              // 20
    {L"IFdtActiveX2", "....xxxxx.x."},                                             // 21
    {L"IFdtBulkData", "..x.xxxxx.x."},                                             // 22
    {L"IFdtDialog", "....xxxxx.x."},                                               // 23
    {L"IFdtTopology", ".....xxxx.x."},                                             // 24
    {L"IDtmSingleDeviceDataAccessEvents::OnItemListResponse", ".....xxxx.x."},     // 25
    {L"IDtmSingleDeviceDataAccessEvents::OnDeviceItemListChanged", ".....xxxx.x."},// 26
    {L"IDtmSingleDeviceDataAccessEvents::OnReadResponse", ".......xx.x."},         // 27
    {L"IDtmSingleDeviceDataAccessEvents::OnWriteResponse", ".......xx.x."},        // 28
    {L"IDtmSingleInstanceDataAccessEvents", ".....xxxx.x."},                       // 29
};
