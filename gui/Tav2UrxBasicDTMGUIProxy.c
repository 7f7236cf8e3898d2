/* Proxy/stub code for the controls' own dual interfaces. */
#define PROXY_FILE_INFO Tav2UrxBasicDTMGUI_ProxyFileInfo
#include "platform/com/ProxyGlue.h"
#include "Tav2UrxBasicDTMGUI_p.c"
