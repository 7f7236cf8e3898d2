#pragma once
// The "run" command: the frame drives the real DTM through a device's life in a project, as a
// frame application does, and prints what a user wants to see.
namespace frame {

// FdtTestFrame run [--fdt 1.2] [--wire-timing] [--project FILE] [--screenshots DIR]; 0 when every step succeeded.
int RunMainJob(int argc, wchar_t** argv);

} // namespace frame
