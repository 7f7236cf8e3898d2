#pragma once
// The test view: its template, its view setting and the dialog items of one control of each kind.
#define IDD_TESTVIEW 9000
#define IDR_TESTVIEWSETTING 9001

#define IDC_TEST_TEXT_ICON 1011
#define IDC_TEST_TEXT 1010
#define IDC_TEST_TEXT_UNIT 1012
#define IDC_TEST_COMBO 1020
#define IDC_TEST_COMBO_ICON 1021
#define IDC_TEST_CHECK 1030
#define IDC_TEST_RADIO_4 1040
#define IDC_TEST_RADIO_3 1041
#define IDC_TEST_BIT_0 1050
#define IDC_TEST_BIT_1 1051
#define IDC_TEST_BIT_2 1052
#define IDC_TEST_BUTTON 1060
#define IDC_TEST_LIST 1070
#define IDC_TEST_BAR 1080
#define IDC_TEST_BAR_VALUE 1081
#define IDC_TEST_BAR_LOW 1082
#define IDC_TEST_BAR_HIGH 1083
