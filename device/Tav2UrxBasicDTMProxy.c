/* Proxy/stub code for the DLL's own dual interface. */
#define PROXY_FILE_INFO Tav2UrxBasicDTM_ProxyFileInfo
#include "platform/com/ProxyGlue.h"
#include "Tav2UrxBasicDTM_p.c"
