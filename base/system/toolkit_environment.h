// What the process tells the windowing toolkit before the toolkit starts.
//
// The program draws every map, page and window through cairo and never
// through OpenGL. Left alone, the toolkit probes OpenGL while it opens the
// display to choose its visuals, which loads the system's GL driver (with
// Mesa's, a compiler of some 40 MB resident) into a process that never uses
// it. kel_prepare_toolkit_environment turns that probe off through the
// toolkit's own variable (GDK_GL=disable), unless the user has set that
// variable: a value already there is kept.
//
// Call it once, before the toolkit starts (wxEntryStart, wxEntry), on the
// main thread while no other thread reads the environment. It cannot fail
// in a way the caller could act on: when the variable cannot be set, the
// toolkit starts as it would have.
#pragma once

void kel_prepare_toolkit_environment();
