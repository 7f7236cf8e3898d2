#pragma once
// The screens' tests answer the file dialogs with the frame's answerer.
#include "testframe/FileDialogAnswerer.h"

namespace testgui {
using frame::CFileDialogAnswerer;
} // namespace testgui
