#pragma once
// A shell view that reaches up into the dialogs.
#include "core/result.h"
#include "dialogs/modal_frame.h"
// 一行の注釈 #include "views/document_layout.h" (a comment, not an include)
