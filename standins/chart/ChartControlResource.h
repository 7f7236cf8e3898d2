#pragma once
#define IDD_CHART 100
#define IDR_CHART 101
