/*
 * Turns the text that names a plug-in into the matching host class, by prefix for LV2 and by file
 * extension for the rest, and finds parameters through the virtual getters each format implements.
 */
#include "tools/render/HostedPlugin.h"

#include "tools/render/Lv2HostedPlugin.h"
#include "tools/render/Vst2HostedPlugin.h"
#include "tools/render/Vst3HostedPlugin.h"

#include <cstring>
#include <stdexcept>

namespace qmr::render
{

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& file)
{
    if (! file.exists())
        throw std::runtime_error ("plug-in not found: " + file.getFullPathName().toStdString());

    if (file.hasFileExtension ("vst3"))
        return std::make_unique<Vst3HostedPlugin> (file);

    if (file.hasFileExtension ("so"))
        return std::make_unique<Vst2HostedPlugin> (file);

    throw std::runtime_error ("not a plug-in file (expected .vst3 or .so): " + file.getFullPathName().toStdString());
}

std::unique_ptr<HostedPlugin> HostedPlugin::open (const juce::String& pluginArgument)
{
    if (pluginArgument.startsWith (lv2Prefix))
        return std::make_unique<Lv2HostedPlugin> (pluginArgument.substring ((int) std::strlen (lv2Prefix)));
    // getChildFile returns an absolute path unchanged, so only a relative one is joined to the
    // working directory.
    return load (juce::File::getCurrentWorkingDirectory().getChildFile (pluginArgument));
}

int HostedPlugin::findParameter (const juce::String& idOrName)
{
    const int n = getNumParameters();
    // Every ID is tried before any name, so a name that equals another parameter's ID cannot win;
    // among equal names the lowest index does.
    for (int i = 0; i < n; ++i)
        if (getParameterInfo (i).id == idOrName)
            return i;
    for (int i = 0; i < n; ++i)
        if (getParameterInfo (i).name == idOrName)
            return i;
    return -1;
}

} // namespace qmr::render
