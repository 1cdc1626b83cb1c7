/*
 * Reads, writes, compares and three-way merges the contents of the plug-in list file. fromXml
 * turns a root element into the four fields, and createXml and createKnownXml turn them back into
 * elements. merged and the comparisons match descriptions by keyOf, the same key fromXml uses to
 * collapse duplicates, and then compare them field by field with sameDescription. Descriptions are
 * matched by key, not by position, so comparing and merging do not depend on the order of types.
 */
#include "hosting/ListContents.h"

#include <set>
#include <tuple>

namespace ov
{
namespace
{
// One plug-in as juce::KnownPluginList tells duplicates apart.
juce::String keyOf (const juce::PluginDescription& description)
{
    // The line feeds keep the three parts apart, so two descriptions that differ only in name or
    // version share one key.
    return description.fileOrIdentifier + "\n" + juce::String (description.deprecatedUid) + "\n"
           + juce::String (description.uniqueId);
}

// The descriptions by their keys.
std::map<juce::String, const juce::PluginDescription*> indexOf (const juce::Array<juce::PluginDescription>& types)
{
    std::map<juce::String, const juce::PluginDescription*> index;
    // emplace keeps the first description of a repeated key, and the stored pointers stay valid
    // only while types is left unchanged.
    for (const auto& type : types)
        index.emplace (keyOf (type), &type);
    return index;
}

// Whether two descriptions hold the same in every field that the list file keeps.
bool sameDescription (const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    // std::tie builds tuples of references, so == compares every listed field in place without
    // copying any.
    const auto fields = [] (const juce::PluginDescription& d) {
        return std::tie (d.name, d.descriptiveName, d.pluginFormatName, d.category, d.manufacturerName, d.version,
                         d.fileOrIdentifier, d.lastFileModTime, d.lastInfoUpdateTime, d.deprecatedUid, d.uniqueId,
                         d.isInstrument, d.numInputChannels, d.numOutputChannels, d.hasSharedContainer,
                         d.hasARAExtension);
    };
    return fields (a) == fields (b);
}

bool sameTypes (const juce::Array<juce::PluginDescription>& a, const juce::Array<juce::PluginDescription>& b)
{
    // Equal sizes plus a match for each entry of a, looked up by key rather than position, let the
    // order differ.
    if (a.size() != b.size())
        return false;
    const auto index = indexOf (b);
    for (const auto& type : a)
    {
        const auto other = index.find (keyOf (type));
        if (other == index.end() || ! sameDescription (type, *other->second))
            return false;
    }
    return true;
}

// What base holds, with the entries that went from before to after taken off or put on.
void mergeStrings (juce::StringArray& base, const juce::StringArray& before, const juce::StringArray& after)
{
    // Example: base {A, D}, before {A, B}, after {B, C}; A was dropped, so it leaves base, giving
    // {D}, and C was added, giving {D, C}.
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
    // As juce::KnownPluginList::recreateFromXml reads it (a later duplicate takes the earlier
    // one's place), without its search through every earlier entry for each one.
    if (auto* known = root.getChildByName ("KNOWNPLUGINS"))
    {
        std::map<juce::String, int> indices;
        for (auto* element : known->getChildIterator())
        {
            juce::PluginDescription description;
            // Elements that loadFromXml rejects are skipped without a trace.
            if (element->hasTagName ("BLACKLISTED"))
                contents.blacklist.add (element->getStringAttribute ("id"));
            else if (description.loadFromXml (*element))
            {
                // indices maps each key to its slot in types, so a repeated key overwrites the
                // earlier slot and the list keeps first-seen order with the latest content.
                if (const auto [entry, added] = indices.emplace (keyOf (description), contents.types.size()); added)
                    contents.types.add (description);
                else
                    contents.types.getReference (entry->second) = description;
            }
        }
    }

    for (auto* element : root.getChildWithTagNameIterator ("FAVORITES"))
        contents.favourites.addTokens (element->getAllSubText(), "\n", "");

    for (auto* element : root.getChildWithTagNameIterator ("PATHS"))
        contents.searchPaths[element->getStringAttribute ("format")] = element->getStringAttribute ("value");

    return contents;
}

std::unique_ptr<juce::XmlElement> ListContents::createKnownXml() const
{
    // Put in front from the last one on, as juce::KnownPluginList does: each append would walk
    // the whole list of children.
    auto known = std::make_unique<juce::XmlElement> ("KNOWNPLUGINS");
    // Prepending from the last entry back leaves the children in the same order as types.
    for (int i = types.size(); --i >= 0;)
        known->prependChildElement (types.getReference (i).createXml().release());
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
    // The result starts as a copy of base, so any field the change does not touch keeps base's
    // value.
    auto result = base;

    // The keys of the descriptions that went, and of those that came or changed.
    const auto typesBefore = indexOf (before.types), typesAfter = indexOf (after.types);
    // Example: before {X, Y}, after {Y', Z}; gone is {X}, and came is {Y, Z} because Y's fields
    // changed.
    std::set<juce::String> gone, came;
    for (const auto& [key, type] : typesBefore)
        if (typesAfter.count (key) == 0)
            gone.insert (key);
    for (const auto& [key, type] : typesAfter)
        if (const auto earlier = typesBefore.find (key); earlier == typesBefore.end() || ! sameDescription (*earlier->second, *type))
            came.insert (key);

    // base's untouched entries keep their order, then after's new or changed ones follow; with
    // base {X, Y, W} and the sets above the result is {W, Y', Z}.
    result.types.clearQuick();
    for (const auto& type : base.types)
        if (const auto key = keyOf (type); gone.count (key) == 0 && came.count (key) == 0)
            result.types.add (type);
    for (const auto& type : after.types)
        if (came.count (keyOf (type)) != 0)
            result.types.add (type);

    mergeStrings (result.blacklist, before.blacklist, after.blacklist);
    mergeStrings (result.favourites, before.favourites, after.favourites);

    // Both maps are walked so that a format only before had (removed) is visited too; a format in
    // both is visited twice, writing the same outcome.
    for (const auto* paths : { &before.searchPaths, &after.searchPaths })
    {
        for (const auto& entry : *paths)
        {
            const auto& format = entry.first;
            const auto was = before.searchPaths.find (format);
            const auto now = after.searchPaths.find (format);
            // When only after has the format, the first test is already true, so was is never
            // dereferenced at its end.
            const bool changed = (was == before.searchPaths.end()) != (now == after.searchPaths.end())
                                 || (now != after.searchPaths.end() && now->second != was->second);
            if (! changed)
                continue;
            // Removing a format in after erases it from the result even if base had set its own
            // value.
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
    // The blacklist is compared in order, unlike the descriptions.
    return sameTypes (types, other.types) && blacklist == other.blacklist;
}

bool ListContents::operator== (const ListContents& other) const
{
    return hasSameKnownList (other) && favourites == other.favourites && searchPaths == other.searchPaths;
}
}
