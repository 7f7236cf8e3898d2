#pragma once
// Holds, for the life of the process, one reference to the type library that describes each
// interface the DTM passes between apartments. oleaut32 builds a proxy for such an interface from
// the library it loads by the interface's registration; under Wine a library whose last reference
// goes on one thread while another thread takes it from oleaut32's cache is freed under that
// thread, which then builds its proxy from freed memory. A library never released never goes.
#include <windows.h>

#include <initializer_list>

class CTypeLibraryPins {
public:
    // Loads the library registered for each interface, each file once; an interface without a
    // registered library is skipped (it is not marshalled through one). Called once per process.
    static void HoldFor(std::initializer_list<const IID*> interfaces);

private:
    static void Hold(std::initializer_list<const IID*> interfaces);
};
