#include "hosting/ListContents.h"

namespace ov
{
namespace
{
// One plug-in as juce::KnownPluginList tells duplicates apart.
juce::String keyOf (const juce::PluginDescription& description)
{
    return description.fileOrIdentifier + "\n" + juce::String (description.deprecatedUid) + "\n"
           + juce::String (description.uniqueId);
}

const juce::PluginDescription* findType (const juce::Array<juce::PluginDescription>& types, const juce::String& key)
{
    for (const auto& type : types)
        if (keyOf (type) == key)
            return &type;
    return nullptr;
}

bool sameDescription (const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    return a.createXml()->isEquivalentTo (b.createXml().get(), false);
}

bool sameTypes (const juce::Array<juce::PluginDescription>& a, const juce::Array<juce::PluginDescription>& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& type : a)
    {
        const auto* other = findType (b, keyOf (type));
        if (other == nullptr || ! sameDescription (type, *other))
            return false;
    }
    return true;
}

// What base holds, with the entries that went from before to after taken off or put on.
void mergeStrings (juce::StringArray& base, const juce::StringArray& before, const juce::StringArray& after)
{
    for (const auto& entry : before)
        if (! after.contains (entry))
            base.removeString (entry);
    for (const auto& entry : after)
        if (! before.contains (entry) && ! base.contains (entry))
            base.add (entry);
}
}

ListContents ListContents::fromXml (const juce::XmlElement& root)
{
    ListContents contents;
    if (auto* known = root.getChildByName ("KNOWNPLUGINS"))
    {
        juce::KnownPluginList list;
        list.recreateFromXml (*known);
        contents.types = list.getTypes();
        contents.blacklist = list.getBlacklistedFiles();
    }

    for (auto* element : root.getChildWithTagNameIterator ("FAVORITES"))
        contents.favourites.addTokens (element->getAllSubText(), "\n", "");

    for (auto* element : root.getChildWithTagNameIterator ("PATHS"))
        contents.searchPaths[element->getStringAttribute ("format")] = element->getStringAttribute ("value");

    return contents;
}

std::unique_ptr<juce::XmlElement> ListContents::createKnownXml() const
{
    auto known = std::make_unique<juce::XmlElement> ("KNOWNPLUGINS");
    for (const auto& type : types)
        known->addChildElement (type.createXml().release());
    for (const auto& file : blacklist)
        known->createNewChildElement ("BLACKLISTED")->setAttribute ("id", file);
    return known;
}

std::unique_ptr<juce::XmlElement> ListContents::createXml() const
{
    auto root = std::make_unique<juce::XmlElement> ("ORVANTELPLUGINS");
    root->addChildElement (createKnownXml().release());

    for (const auto& [format, path] : searchPaths)
    {
        auto* element = root->createNewChildElement ("PATHS");
        element->setAttribute ("format", format);
        element->setAttribute ("value", path);
    }

    root->createNewChildElement ("FAVORITES")->addTextElement (favourites.joinIntoString ("\n"));
    return root;
}

ListContents ListContents::merged (const ListContents& base, const ListContents& before, const ListContents& after)
{
    auto result = base;

    for (const auto& type : before.types)
    {
        const auto key = keyOf (type);
        if (findType (after.types, key) == nullptr)
            result.types.removeIf ([&key] (const juce::PluginDescription& d) { return keyOf (d) == key; });
    }
    for (const auto& type : after.types)
    {
        const auto key = keyOf (type);
        const auto* earlier = findType (before.types, key);
        if (earlier != nullptr && sameDescription (*earlier, type))
            continue;
        result.types.removeIf ([&key] (const juce::PluginDescription& d) { return keyOf (d) == key; });
        result.types.add (type);
    }

    mergeStrings (result.blacklist, before.blacklist, after.blacklist);
    mergeStrings (result.favourites, before.favourites, after.favourites);

    for (const auto* paths : { &before.searchPaths, &after.searchPaths })
    {
        for (const auto& entry : *paths)
        {
            const auto& format = entry.first;
            const auto was = before.searchPaths.find (format);
            const auto now = after.searchPaths.find (format);
            const bool changed = (was == before.searchPaths.end()) != (now == after.searchPaths.end())
                                 || (now != after.searchPaths.end() && now->second != was->second);
            if (! changed)
                continue;
            if (now == after.searchPaths.end())
                result.searchPaths.erase (format);
            else
                result.searchPaths[format] = now->second;
        }
    }

    return result;
}

bool ListContents::hasSameKnownList (const ListContents& other) const
{
    return sameTypes (types, other.types) && blacklist == other.blacklist;
}

bool ListContents::operator== (const ListContents& other) const
{
    return hasSameKnownList (other) && favourites == other.favourites && searchPaths == other.searchPaths;
}
}
