#include "presets/StateMerge.h"

#include "presets/PresetIds.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace trelm
{
namespace
{
using detail::ids;

// A parameter value must be a finite number: the parameter state reads anything else as 0, and
// 0 dB is full gain.
bool isFiniteNumber (const juce::var& v)
{
    // The parameter state reads the value as a float: a double beyond a float's range is no
    // finite value there.
    const auto fitsFloat = [] (double d)
    { return std::isfinite (d) && std::abs (d) <= std::numeric_limits<float>::max(); };

    if (v.isInt() || v.isInt64())
        return true;

    if (v.isDouble())
        return fitsFloat (static_cast<double> (v));

    if (! v.isString())
        return false;

    const auto text = v.toString().trim();
    const auto* begin = text.toRawUTF8();
    const auto* end = begin + std::strlen (begin);

    if (begin != end && *begin == '+')
        ++begin;

    auto parsed = 0.0;
    const auto result = std::from_chars (begin, end, parsed);
    return begin != end && result.ec == std::errc() && result.ptr == end && fitsFloat (parsed);
}

// The children of a merge target that are not parameter nodes, indexed so that finding the first
// one whose property equals a value does not walk them all. Only text and binary values are
// indexed (what preset files hold); a child holding any other kind of value is tested one by one.
class ForeignChildren
{
public:
    explicit ForeignChildren (const juce::ValueTree& target)
    {
        for (const auto& child : target)
            if (! child.hasType (ids().param))
                add (child);
    }

    void add (const juce::ValueTree& child)
    {
        const auto index = children.size();
        children.push_back (child);
        indexedUnder.emplace_back();
        firstOfType.emplace (child.getType().toString(), index);
        remember (index);
    }

    juce::ValueTree get (size_t index) const { return children[index]; }

    /** The first child whose value for key equals v, by juce::var equality. */
    std::optional<size_t> findFirst (const juce::Identifier& key, const juce::var& v) const
    {
        if (! v.isString() && ! v.isBinaryData())
        {
            for (size_t i = 0; i < children.size(); ++i)
                if (children[i].getProperty (key) == v)
                    return i;

            return std::nullopt;
        }

        // A text child equals v when its text is v's text; a binary child equals only binary
        // data with the same bytes; a child without the property never equals v.
        auto best = firstIn (textValues, { name (key), v.toString() });

        if (v.isBinaryData())
            best = std::min (best, firstIn (binaryValues, { name (key), v.toString() }));

        for (const auto i : withOtherValues)
        {
            if (i >= best)
                break;

            if (children[i].getProperty (key) == v)
                return i;
        }

        return best < children.size() ? std::optional<size_t> (best) : std::nullopt;
    }

    std::optional<size_t> findFirstOfType (const juce::Identifier& type) const
    {
        const auto found = firstOfType.find (type.toString());
        return found != firstOfType.end() ? std::optional<size_t> (found->second) : std::nullopt;
    }

    // Before a child is merged into, its entries go...
    void forget (size_t index)
    {
        for (const auto& [isBinary, key] : indexedUnder[index])
        {
            auto& values = isBinary ? binaryValues : textValues;

            if (const auto found = values.find (key); found != values.end())
            {
                found->second.erase (index);

                if (found->second.empty())
                    values.erase (found);
            }
        }

        indexedUnder[index].clear();
        withOtherValues.erase (index);
    }

    // ...and after it, they are made again from its new values.
    void remember (size_t index)
    {
        const auto& child = children[index];

        for (int i = 0; i < child.getNumProperties(); ++i)
        {
            const auto propertyName = child.getPropertyName (i);
            const auto& v = child.getProperty (propertyName);

            if (v.isString() || v.isBinaryData())
            {
                Key key{ name (propertyName), v.toString() };
                (v.isBinaryData() ? binaryValues : textValues)[key].insert (index);
                indexedUnder[index].emplace_back (v.isBinaryData(), std::move (key));
            }
            else
            {
                withOtherValues.insert (index);
            }
        }
    }

private:
    struct Key
    {
        const void* name;
        juce::String text;

        bool operator== (const Key& other) const { return name == other.name && text == other.text; }
    };

    struct KeyHash
    {
        size_t operator() (const Key& key) const noexcept
        {
            return std::hash<const void*>() (key.name) ^ (std::hash<juce::String>() (key.text) * 31u);
        }
    };

    using Values = std::unordered_map<Key, std::set<size_t>, KeyHash>;

    // Identifiers are pooled: one name, one address.
    static const void* name (const juce::Identifier& identifier) { return identifier.getCharPointer().getAddress(); }

    size_t firstIn (const Values& values, const Key& key) const
    {
        const auto found = values.find (key);
        return found != values.end() ? *found->second.begin() : children.size();
    }

    std::vector<juce::ValueTree> children;
    std::vector<std::vector<std::pair<bool, Key>>> indexedUnder;
    Values textValues, binaryValues;
    std::set<size_t> withOtherValues;
    std::unordered_map<juce::String, size_t> firstOfType;
};

}  // namespace

void mergeStateTree (const juce::ValueTree& source, juce::ValueTree target, int depth)
{
    if (depth < 0 || ! source.isValid() || ! target.isValid() || source == target)
        return;

    const auto targetIsParameter = target.hasType (ids().param);

    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        const auto& v = source.getProperty (name);

        // A parameter node keeps its identity, and its value unless the new one is a number.
        if (targetIsParameter && (name == ids().id || (name == ids().value && ! isFiniteNumber (v))))
            continue;

        target.setProperty (name, v, nullptr);
    }

    const auto numSourceChildren = source.getNumChildren();

    if (numSourceChildren == 0)
        return;

    // Indexed once, so that a merge stays linear in the number of children.
    std::unordered_map<juce::String, juce::ValueTree> parametersById;

    for (const auto& child : target)
        if (child.hasType (ids().param) && child.hasProperty (ids().id))
            parametersById.emplace (child.getProperty (ids().id).toString(), child);

    ForeignChildren others (target);

    for (int i = 0; i < numSourceChildren; ++i)
    {
        const auto c = source.getChild (i);

        if (! c.isValid())
            continue;

        if (c.hasType (ids().param))
        {
            // A parameter pairs only with the state's node of the same id; an unknown id is dropped.
            if (! c.hasProperty (ids().id))
                continue;

            const auto match = parametersById.find (c.getProperty (ids().id).toString());

            if (match != parametersById.end())
                mergeStateTree (c, match->second, depth - 1);

            continue;
        }

        // The parameter state binds a parameter to a child with its id, of whatever type: only
        // "PARAM" nodes may carry parameter values into the state.
        if (c.hasProperty (ids().id) && parametersById.count (c.getProperty (ids().id).toString()) > 0)
            continue;

        const auto key = c.getNumProperties() > 0 ? c.getPropertyName (0) : ids().invalidPropName;
        auto match = others.findFirst (key, c.getProperty (key));

        if (! match.has_value())
            match = others.findFirstOfType (c.getType());

        if (! match.has_value())
        {
            auto copy = c.createCopy();
            target.appendChild (copy, nullptr);
            others.add (copy);
            continue;
        }

        others.forget (*match);
        mergeStateTree (c, others.get (*match), depth - 1);
        others.remember (*match);
    }
}

}  // namespace trelm
