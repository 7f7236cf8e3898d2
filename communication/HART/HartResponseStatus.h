#pragma once
// The status of one HART response as the synchronous access hands it back.
struct HartResponseStatus {
    unsigned char deviceStatus = 0;
    // 1 for a CommandResponse (the device answered), 0 for a CommunicationStatus (transport failure).
    int isCommandResponse = 0;
    // The command's response code, or the communication status.
    unsigned char responseCode = 0;
};
