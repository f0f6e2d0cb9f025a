#pragma once

#include <dlfcn.h>

#include <cstdlib>

namespace quillop::test
{

/** Makes the X display of the tests look like a desktop to JUCE's windows. A window manager
    defines the atoms of its protocols when it starts; the bare X server that the tests run on has
    none, and JUCE's X11 windows read some of them without checking that they exist (a window's
    minimised state through "_NET_WM_STATE", for one), which the server answers with an error that
    ends the process. Defining the atoms once, before JUCE opens the display, is what a window
    manager would have done. The connection that defines them stays open for the whole run: a bare
    X server starts afresh, without them, whenever its last client leaves. Without a display
    (DISPLAY unset) nothing is done. */
inline void defineWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    // Loaded the way JUCE loads it, so that the tests need no X11 link of their own.
    auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);

    auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));

    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    static void* const display = openDisplay (nullptr);

    if (display != nullptr)
        for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL" })
            internAtom (display, name, 0);
}

}  // namespace quillop::test
