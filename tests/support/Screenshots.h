#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Where GUI tests keep the pictures they take for people to look at: the "screenshots" folder
    of the build folder (created when missing), never the source tree or the folder the tests
    happen to run in.
*/
juce::File getScreenshotFile (const juce::String& fileName);

/**
    Writes the image as a PNG to getScreenshotFile (fileName), replacing it only when complete;
    returns that file, or no file (juce::File()) when it could not be written.
*/
juce::File saveScreenshot (const juce::Image& image, const juce::String& fileName);
