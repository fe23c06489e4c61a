#pragma once

#include "core/IdNameTables.h"

#include <cstdint>

/*  The editor's built-in string table: the prompts, confirmations, titles, preference labels,
    tooltips and help texts that pages and dialogs show, addressed by a string id 0 to 118.

    Each id has a key (upper-case words joined by underscores, such as PREFS_CHECK_SHOW_TOOLTIPS)
    under which a language file may replace its text, and an English text (plain ASCII, line
    breaks as '\n'). Words in angle brackets, such as <KELMODEL> or <name>, are placeholders that
    the page showing the text replaces; the table keeps them as they are.

    All three are id-name tables read with lookupTextById, constant for the whole run; any
    thread may read them.
*/

/** The number of string ids; the ids are 0 to stringTableSize - 1. */
constexpr int32_t stringTableSize = 119;

/** Id to key; 119 entries in id order. */
extern const IdNameEntry* const StringKeyTable;

/** Id to English text; the same 119 ids in the same order. */
extern const IdNameEntry* const StringTextTable;

/** Language id to the name of its language file: one entry, 1 to "english.laxml". */
extern const IdNameEntry* const LanguageFileTable;

/** The language the editor uses; the only one LanguageFileTable names. */
constexpr int32_t englishLanguageId = 1;
