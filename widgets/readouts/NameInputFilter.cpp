/*
 * Filters what is typed into a name field and explains in a bubble what it refused. An edit runs
 * from beginEdit through filterNewText to settle or cancelEdit, and the flags and refused
 * characters gathered on the way decide what the note says and which name is stored. filterNewText
 * also records where the note belongs, so placeNote shows nothing until it has run once. The
 * pointer to the note on screen is shared by the filters, so one field's note replaces another's.
 */
#include "widgets/readouts/NameInputFilter.h"

#include "core/NameUtilities.h"

namespace
{
    /** The one name note on screen, whichever field it speaks of: a new one takes its place. */
    juce::Component::SafePointer<MoxBubbleMessage> noteShown;

    void hideNoteShown()
    {
        // The pointer turns null by itself when the filter that owns the note is destroyed, so a
        // stale note is never touched.
        if (auto* shown = noteShown.getComponent())
        {
            shown->stopTimer();
            shown->setVisible (false);
        }
    }

    /** Blanks an editor may hold around a name beyond its length: typed ones, never a heap of them. */
    constexpr int blanksBeyondLength = 64;

    constexpr float noteFontHeight = 14.0f;
    constexpr float noteTextWidth = 360.0f;
} // namespace

NameInputFilter::NameInputFilter (int maxLengthToUse, const juce::String& allowedCharacters)
    : maxLength (juce::jmax (0, maxLengthToUse)),
      allowed (allowedCharacters.isNotEmpty() ? allowedCharacters : printableAsciiCharacters())
{
}

NameInputFilter::~NameInputFilter() = default;

void NameInputFilter::beginEdit (juce::TextEditor& editor, const juce::String& previousName, bool keepNote)
{
    editor.setInputFilter (this, false);
    previous = previousName;
    leftOut.clear();
    editing = true;
    cut = false;
    typed = false;
    keptPrevious = false;

    // A new edit anywhere ends what the note of an earlier one said.
    if (! keepNote)
    {
        hideNote();
        hideNoteShown();
    }
}

void NameInputFilter::cancelEdit()
{
    // With the edit closed, a later settle returns its text untouched.
    editing = false;
    hideNote();
}

void NameInputFilter::hideNote()
{
    if (note != nullptr)
    {
        note->stopTimer();
        note->setVisible (false);
    }
}

juce::String NameInputFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    // Refused characters count as typed too. That is how settle can tell a name of which nothing
    // was left from a field the player merely emptied.
    typed = typed || newInput.isNotEmpty();
    placeNoteBeside (editor);
    juce::String kept;

    for (auto p = newInput.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (allowed.containsChar (c))
            kept += juce::String::charToString (c);
        else if (! leftOut.containsChar (c))
            leftOut += juce::String::charToString (c);
    }

    // The new text replaces the selection, so the length is measured on the text as it will be
    // after the insertion.
    const auto text = editor.getText();
    const auto selection = editor.getHighlightedRegion();
    const auto before = text.substring (0, selection.getStart());
    const auto after = text.substring (selection.getEnd());

    // The name's length is counted without its blanks at either end; the longest start of what is
    // kept that stays within it goes in (a longer start never fits where a shorter one did not).
    const auto fits = [&] (int count)
    {
        const auto result = before + kept.substring (0, count) + after;
        return maxLength == 0 || (result.trim().length() <= maxLength && result.length() <= maxLength + blanksBeyondLength);
    };

    if (! fits (kept.length()))
    {
        // A binary search for the longest start that fits; the full length has just failed, so it
        // begins one below. With a limit of 8, "ABCDEF" in the field and "GHIJ" pasted at its end,
        // 2 fits (8 characters) and 3 does not (9), so "GH" goes in. Rounding the middle up keeps
        // the loop moving when low and high are neighbours.
        int low = 0, high = kept.length() - 1;

        while (low < high)
        {
            const auto middle = (low + high + 1) / 2;

            if (fits (middle))
                low = middle;
            else
                high = middle - 1;
        }

        kept = kept.substring (0, low);
        cut = true;
    }

    // Both conditions last for the whole edit, so once something was refused each later insertion
    // refreshes the note with the name as it now stands.
    if (leftOut.isNotEmpty() || cut)
    {
        const TypedName name{ checkTypedName (before + kept + after, maxLength, allowed).stored, leftOut, cut };
        placeNote (describeTypedName (name, maxLength, typed ? previous : juce::String()));
    }

    return kept;
}

juce::String NameInputFilter::settle (const juce::String& text)
{
    if (! editing)
        return text;

    editing = false;
    auto name = checkTypedName (text, maxLength, allowed);
    const bool keepsPrevious = typed && name.stored.isEmpty() && previous.trim().isNotEmpty();
    keptPrevious = keepsPrevious;
    name.cut = name.cut || cut;

    // Adds what the final check refused to what was refused during typing, without repeats, so the
    // note covers the whole edit.
    for (auto p = name.leftOut.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); ! leftOut.containsChar (c))
            leftOut += juce::String::charToString (c);

    name.leftOut = leftOut;

    // A note the player has clicked away stays away, unless the old name is put back, which is
    // always worth telling.
    if (keepsPrevious || (note != nullptr && note->isVisible()))
    {
        if (const auto said = describeTypedName (name, maxLength, keepsPrevious ? previous : juce::String()); said.isNotEmpty())
        {
            placeNote (said);

            // This must follow placeNote, which sets the expiry to 0. The note may still be null
            // here, as placeNote creates none without a parent.
            if (note != nullptr)
                note->expiryTimeMs = (int64_t) juce::Time::getMillisecondCounter() + noteAfterEditMs;
        }
    }

    return keepsPrevious ? previous : name.stored;
}

bool NameInputFilter::isNoteShowing() const
{
    return note != nullptr && note->isShowing();
}

juce::String NameInputFilter::getNoteText() const
{
    return note != nullptr ? note->getName() : juce::String();
}

void NameInputFilter::placeNoteBeside (juce::Component& field)
{
    auto* top = field.getTopLevelComponent();

    // A window's own children are its frame's: the note goes on its content, which holds the field.
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (top); window != nullptr && window->getContentComponent() != nullptr && window->getContentComponent()->isParentOf (&field))
        top = window->getContentComponent();

    if (top == nullptr)
        return;

    noteParent = top;
    // The target is kept in the parent's coordinates, the ones setPosition needs for a child of
    // that parent.
    noteTarget = top->getLocalArea (&field, field.getLocalBounds());
}

void NameInputFilter::placeNote (const juce::String& text)
{
    if (noteParent == nullptr)
        return;

    if (note == nullptr)
    {
        note = std::make_unique<MoxBubbleMessage>();
        note->setComponentID ("nameNote");
        note->setInterceptsMouseClicks (false, false);
        note->setColour (juce::BubbleComponent::backgroundColourId, juce::Colours::white);
        note->setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xFF7F7F7F));
        note->setColour (juce::TooltipWindow::textColourId, juce::Colours::black);
        note->setAllowedPlacement (juce::BubbleComponent::below | juce::BubbleComponent::above);
    }

    if (noteShown != note.get())
        hideNoteShown();

    noteShown = note.get();

    if (note->getParentComponent() != noteParent.getComponent())
        noteParent->addChildComponent (*note);

    juce::AttributedString message;
    message.append (text, juce::Font (noteFontHeight), juce::Colours::black);
    // The layout has to be ready before setPosition, which asks getContentSize for the bubble's
    // size. The name holds the same text for getNoteText.
    note->textLayout.createLayout (message, noteTextWidth);
    note->setName (text);
    note->setPosition (noteTarget, 4, 8);

    // Until the player clicks, while the edit goes on; settle gives it its time after the edit.
    note->expiryTimeMs = 0;
    // Taking the current count means that only clicks made from now on hide the note.
    note->mouseClickCount = juce::Desktop::getInstance().getMouseButtonClickCounter();
    note->setAlpha (1.0f);
    note->setAlwaysOnTop (true);
    note->setVisible (true);
    note->toFront (false);
    note->startTimer (77);
    note->repaint();
}
