// The one environment every test program runs its tests under
// (test_environment.cpp, built into each program by ostrel_test_folder):
// the process-wide services are started once before the first test and
// stopped after the last, in the reverse order. What a program starts
// follows the libraries it links (the build writes them into a header of
// the program's own, OSTREL_TEST_ENVIRONMENT):
//
//   base library   in the base library's own program, the charset tables
//                  and the interned strings only (its tests start and stop
//                  the other services themselves); in every other program
//                  the library's start-up, kel_library_init (charsets,
//                  interned strings, colours, the program's folders, fonts,
//                  sockets), and the data tree's type table
//   map files,     the English message catalogue, so that reports and
//   data side,     windows hold the texts a user reads (below them, the
//   windows        headless tests of the catalogue and of the projections'
//                  texts make their own)
//   map files      the XML library
//   engine         the module factory, with every module family the program
//                  links registered: ostrel_test::factory()
//
//   windows        (programs of *_gui_test.cpp files) the toolkit, on the
//                  virtual display, with every image handler, its failed
//                  checks failing the test that made them; started last,
//                  stopped first
//
// A program linking nothing of the project (the layering check, the
// toolkit's start-up) starts nothing.
#pragma once

class tq_mod_builder;

namespace ostrel_test {

// The module factory of the environment, its families registered; only in
// programs that link the engine.
tq_mod_builder& factory();

}  // namespace ostrel_test
