// The copy of a map view onto the page of the page setup.
//
// Every layer of the page is deleted. Each layer of the source whose state
// says visible becomes a page layer of the same name: a new object list
// with the source list's projection key and copies of its three side
// tables, holding a clone of every object except those marked to stay off
// the page (the display record's no_page_copy); clones that cannot be made
// are left out. With split_groups each group is dissolved one level deep
// (its members, in order, go to the end of the list, the emptied group is
// deleted; a group inside it stays a group). Reference points are dropped.
// The page layer is unlocked, selectable, not for HTML and visible, with
// the two numbers of the source layer's state. Last comes a layer named
// after "pagesetup_addedlayer" ("Added layer") for the user's additions;
// when the source had a layer and a credit text is given it holds that
// text, turned 90 degrees at the right bottom corner of the content, one
// sixtieth of the content's height high, black, in the face of
// "family:Arial-face:medium-size:12" (else the first face of the font
// catalogue, else the default).
//
// Locks. The source may be filled by a module worker: its layers are read
// under its layer lock (taken unless the calling thread holds it). The page
// is changed under its own, always taken after the source's.
//
// Failures. False when a page layer could not be made (memory): the page
// then holds what was copied before. Hidden layers and objects left out are
// no failure.
#pragma once

class kel_string;
class kel_view_model;

[[nodiscard]] bool kel_copy_view_layers(kel_view_model& source, kel_view_model& page, bool split_groups,
                                        const kel_string* credit);
