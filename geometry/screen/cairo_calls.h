// The cairo calls the screen images and their devices make, as a table:
// the library the program links, or a private copy of the same library
// file loaded once for a drawing thread.
//
// Why copies. Cairo keeps process-wide state that every drawing call goes
// through: each fill or stroke takes a clip from one pool shared by all
// threads and gives it back, each new solid source comes from another, all
// under atomic operations on a few shared cache lines. Threads drawing
// thousands of small figures at once pass those lines between cores (with
// 35,000 cells on four to eight threads, 7 to 9 % of the time went there
// and to the waits it causes). A copy of the library loaded from the same file has
// its own pools (its code is the same, so are its pixels) while sharing
// pixman, the C library and the allocator with the program.
//
// Objects of one table (surfaces, contexts, patterns, paths) go to the
// calls of that table only; pixels read through image data pointers are
// plain memory and go anywhere.
//
// Failures: a copy that cannot be loaded (no file, no anonymous files, the
// loader refuses it) gives the linked table in its place, once and for
// good; nothing else changes.
#pragma once

// The table (its members in cairo_calls_table.h, for the code that draws
// through cairo).
struct kel_cairo_calls;

// The library the program links.
const kel_cairo_calls& kel_cairo_linked_calls();
// The private copy number `index` (0 ..< kel_cairo_most_copies), loaded on
// the first call; the linked table when it cannot be had. Any thread.
const kel_cairo_calls& kel_cairo_private_calls(unsigned index);
inline constexpr unsigned kel_cairo_most_copies = 8;
// Whether the table is the linked library's.
[[nodiscard]] bool kel_cairo_calls_linked(const kel_cairo_calls& calls);
