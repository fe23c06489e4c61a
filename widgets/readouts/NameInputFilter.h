#pragma once

#include "widgets/readouts/MoxBubbleMessage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The input filter of a field where the player types a name the unit keeps (a preset, scene,
    cabinet, layout, song or setlist name, a switch's label) or a block library name, and what it
    tells the player about it.

    It takes the characters the unit shows, and as many of them as the unit keeps, counted without
    the blanks at either end (blanks typed before a name never cost one of its characters). When it
    leaves anything out it says so at once, in a note beside the field that also says what will be
    stored: the player reads it while typing, before anything is stored. When the edit ends, the
    field asks it for the name to store (settle): the text as the unit keeps names, or the field's
    old name again when the player typed something of which nothing is left, and the note says so.
    A name typed is never stored as an empty one.

    The field owns the filter and installs it in each of its editors without handing it over
    (beginEdit). The note is a child of the editor's top-level component (of a window's content),
    and goes with the filter; it hides at the next click or a few seconds after the edit. Message
    thread only.
*/
class NameInputFilter : public juce::TextEditor::InputFilter
{
public:
    /** A name of at most maxLength characters (0: no limit) of allowedCharacters (empty: the printable ASCII characters). */
    NameInputFilter (int maxLength, const juce::String& allowedCharacters);
    ~NameInputFilter() override;

    int getMaxLength() const noexcept { return maxLength; }
    const juce::String& getAllowedCharacters() const noexcept { return allowed; }

    /**
        An edit begins in editor, of a field that shows previousName: the filter goes into the
        editor (the field keeps it), what earlier edits left out is forgotten and the note hides
        (unless keepNote: a field that asks for the name again after the note said why).
    */
    void beginEdit (juce::TextEditor& editor, const juce::String& previousName, bool keepNote = false);

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

    /**
        The name stored by the edit, which ends with text: text as the unit keeps names
        (checkTypedName); the name the field showed when the edit began when something was typed
        and nothing of it is left. The edit is over: text again gives itself back unchanged.
    */
    juce::String settle (const juce::String& text);

    /** Settles the edit in its editor: the editor holds what the edit stores (settle), for its label to take. */
    void settleIn (juce::TextEditor& editor) { editor.setText (settle (editor.getText()), false); }

    /** The edit ends without storing anything (Escape): the note hides. */
    void cancelEdit();

    /** Whether the last edit settled on the old name because nothing was left of what was typed. */
    bool keptPreviousName() const noexcept { return keptPrevious; }

    /** The note beside the field; nullptr until the filter first had something to say. */
    const MoxBubbleMessage* getNote() const noexcept { return note.get(); }
    /** Whether the note is on screen. */
    bool isNoteShowing() const;
    /** What the note says (the last text it showed). */
    juce::String getNoteText() const;

    /** How long the note stays after the edit, unless a click comes first. */
    static constexpr int noteAfterEditMs = 6000;

private:
    /** Where a note of this edit goes: beside the field, on its window's content. */
    void placeNoteBeside (juce::Component& field);
    void placeNote (const juce::String& text);
    void hideNote();

    int maxLength;
    juce::String allowed;
    juce::String previous, leftOut;
    bool editing = false, cut = false, typed = false, keptPrevious = false;
    juce::Component::SafePointer<juce::Component> noteParent;
    juce::Rectangle<int> noteTarget;
    std::unique_ptr<MoxBubbleMessage> note;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameInputFilter)
};
