/*
 * Builds what the parameter table and its group list show from a parameter set, its descriptions,
 * the favorites and the pending edits. Rows and categories both skip internal parameters and both
 * place a name through parameterPlaceOf, so a group picked from the list matches the rows filed
 * under it. compareParameterNames orders the rows and the groups within a category. A separate
 * function picks the fitting descriptions from the autopilot and from which parameters exist.
 */
#include "parameters/parameter_rows.h"

#include <algorithm>
#include <map>

#include "parameters/same_parameter_value.h"

namespace kestrix {

namespace {

// ASCII digits only; QChar::isDigit also accepts digits of other scripts, which the zero stripping
// and digit comparison in compareParameterNames do not handle.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Case-insensitive without building a lower-case copy of every description.
bool contains(const std::optional<QString>& text, const QString& needle) {
    return text && text->contains(needle, Qt::CaseInsensitive);
}

bool describes(const ParameterMeta& meta, const QString& needle) {
    return contains(meta.shortDesc, needle) || contains(meta.longDesc, needle);
}

// Lower ranks come first. All other names share rank 3, which leaves their order to the caller's
// comparison by name.
int categoryRank(const QString& name) {
    if (name == QLatin1String("Standard")) return 0;
    if (name == QLatin1String("System")) return 1;
    if (name == QLatin1String("Developer")) return 2;
    return 3;
}

}  // namespace

// Without a description or a default there is nothing to compare with, so the row counts as
// unmodified. A missing type falls back to kDefaultParameterType for the comparison.
bool ParameterRow::isModified() const {
    if (!meta || !meta->defaultValue) return false;
    return !sameParameterValue(*meta->defaultValue, value, type.value_or(kDefaultParameterType));
}

// The two parts fall back separately: a description without a group keeps its category, and only
// the group is derived from the name. With no description at all, the category is "Standard".
ParameterGroupRef parameterPlaceOf(const QString& name, const ParameterMeta* meta) {
    ParameterGroupRef place{QStringLiteral("Standard"), {}};
    if (meta) place.category = meta->category;
    place.group = meta && meta->group ? *meta->group : parameterGroupOf(name);
    return place;
}

std::vector<ParameterRow> parameterRows(const QSet<QString>& favorites, const std::optional<ParameterGroupRef>& group,
                                        bool hideReadOnly, const ParameterMetadata& metadata,
                                        const ParameterSet& params, const ParameterValues& pending,
                                        const QString& search, ParameterTab tab) {
    // Trimming makes a search of blanks count as no search, so the group filter stays in force.
    const QString needle = search.trimmed().toLower();
    std::vector<ParameterRow> rows;
    for (const auto& [name, value] : params.values()) {
        if (isInternalParameter(name)) continue;
        const ParameterMeta* meta = metadata[name];
        // A parameter without a description is never hidden here, because nothing says it is
        // read-only.
        if (hideReadOnly && meta && meta->readOnly) continue;
        const auto type = params.types().constFind(name);
        ParameterRow row{name,
                         value,
                         type == params.types().constEnd() ? std::nullopt : std::optional<ParameterType>(*type),
                         meta ? std::optional<ParameterMeta>(*meta) : std::nullopt,
                         pending.value(name),
                         favorites.contains(name)};
        // Inside this switch, continue drops the row and moves on to the next parameter, while
        // break keeps it for the search test below.
        switch (tab) {
            case ParameterTab::modified:
                if (!row.isModified()) continue;
                break;
            case ParameterTab::favorites:
                if (!row.favorite) continue;
                break;
            case ParameterTab::full:
                // The group narrows only the full tab, and only without a search: typing text
                // looks through every group. The other two tabs ignore the group.
                if (needle.isEmpty() && group && parameterPlaceOf(name, meta) != *group) continue;
                break;
        }
        if (!needle.isEmpty()) {
            // The untranslated description is searched too, so a word from the original text still
            // finds a parameter whose description is shown translated.
            const bool found = name.contains(needle, Qt::CaseInsensitive) ||
                               (meta && (describes(*meta, needle) ||
                                         (meta->untranslated && describes(*meta->untranslated, needle))));
            if (!found) continue;
        }
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(),
              [](const ParameterRow& a, const ParameterRow& b) { return compareParameterNames(a.name, b.name) < 0; });
    return rows;
}

// Walks both names together, comparing other characters singly and runs of digits as whole
// numbers. Returns -1, 0 or 1, and 0 only for identical strings, which gives std::sort a definite
// order.
int compareParameterNames(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (!isDigit(a[i]) || !isDigit(b[j])) {
            const char16_t x = a[i].toLower().unicode();
            const char16_t y = b[j].toLower().unicode();
            if (x != y) return x < y ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        qsizetype endA = i;
        while (endA < a.size() && isDigit(a[endA])) ++endA;
        qsizetype endB = j;
        while (endB < b.size() && isDigit(b[endB])) ++endB;
        qsizetype startA = i;
        while (startA < endA && a[startA] == u'0') ++startA;
        qsizetype startB = j;
        while (startB < endB && b[startB] == u'0') ++startB;
        // Once leading zeros are skipped, the longer run is the larger number, so no conversion is
        // needed and long runs cannot overflow. For RC2 and RC10 the lengths are 1 and 2, which
        // puts RC2 first.
        const qsizetype lengthA = endA - startA;
        const qsizetype lengthB = endB - startB;
        if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
        for (qsizetype k = 0; k < lengthA; ++k) {
            if (a[startA + k] != b[startB + k]) return a[startA + k] < b[startB + k] ? -1 : 1;
        }
        // Equal numbers differ here only in leading zeros, and the shorter run goes first. This
        // settles the order before any later character is looked at: a1z comes before a01a.
        if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
        i = endA;
        j = endB;
    }
    // At least one name is used up here, so a name that is the beginning of the other sorts first.
    const qsizetype leftA = a.size() - i;
    const qsizetype leftB = b.size() - j;
    if (leftA != leftB) return leftA < leftB ? -1 : 1;
    // Names differing only in case reach this point; the case-sensitive comparison puts RC1 before
    // Rc1 instead of calling them equal.
    const int whole = QString::compare(a, b, Qt::CaseSensitive);
    return whole < 0 ? -1 : whole > 0 ? 1 : 0;
}

std::vector<ParameterCategory> parameterCategories(const ParameterSet& params, const ParameterMetadata& metadata) {
    std::vector<QString> order;
    QHash<QString, QSet<QString>> groups;
    for (const auto& [name, value] : params.values()) {
        if (isInternalParameter(name)) continue;
        const ParameterGroupRef place = parameterPlaceOf(name, metadata[name]);
        // Must run before the insertion below, since operator[] creates the entry and the category
        // would then never be added to the order.
        if (!groups.contains(place.category)) order.push_back(place.category);
        groups[place.category].insert(place.group);
    }
    std::sort(order.begin(), order.end(), [](const QString& a, const QString& b) {
        const int rankA = categoryRank(a);
        const int rankB = categoryRank(b);
        if (rankA != rankB) return rankA < rankB;
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    std::vector<ParameterCategory> categories;
    categories.reserve(order.size());
    for (const QString& name : order) {
        QList<QString> names = groups.value(name).values();
        // QSet has no defined order, so the groups are sorted to keep the list stable.
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return compareParameterNames(a, b) < 0; });
        categories.push_back({name, std::move(names)});
    }
    return categories;
}

std::optional<ParameterMetadataKind> parameterMetadataKind(AutopilotKind autopilot, const ParameterSet& params) {
    // An unknown autopilot still counts as ArduPilot when the set holds SYSID_THISMAV; a PX4 one
    // is never reconsidered.
    const bool arduPilot = autopilot == AutopilotKind::arduPilot ||
                           (autopilot == AutopilotKind::unknown && params.has(QStringLiteral("SYSID_THISMAV")));
    if (!arduPilot) {
        if (autopilot == AutopilotKind::px4) return ParameterMetadataKind::px4;
        return std::nullopt;
    }
    // The tests run in order: Q_ENABLE decides first, then MODE1 without FLTMODE1. Any other
    // ArduPilot set, even an empty one, gets the copter descriptions.
    if (params.has(QStringLiteral("Q_ENABLE"))) return ParameterMetadataKind::arduPlane;
    if (params.has(QStringLiteral("MODE1")) && !params.has(QStringLiteral("FLTMODE1"))) {
        return ParameterMetadataKind::arduRover;
    }
    return ParameterMetadataKind::arduCopter;
}

}  // namespace kestrix
