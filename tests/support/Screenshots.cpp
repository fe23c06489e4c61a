/*
 * Writes test pictures as PNG files by way of a temporary file, so that a failed write leaves an
 * earlier picture in place.
 */
#include "support/Screenshots.h"

juce::File getScreenshotFile (const juce::String& fileName)
{
    const auto folder = juce::File (OSTRA_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    return folder.getChildFile (juce::File::createLegalFileName (fileName));
}

juce::File saveScreenshot (const juce::Image& image, const juce::String& fileName)
{
    const auto file = getScreenshotFile (fileName);
    juce::TemporaryFile temp (file);

    if (auto out = temp.getFile().createOutputStream())
    {
        juce::PNGImageFormat().writeImageToStream (image, *out);
        out->flush();
        // Closes the stream before the temporary file is moved over the target.
        out.reset();

        if (temp.overwriteTargetFileWithTemporary())
            return file;
    }

    return {};
}
