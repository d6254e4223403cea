/*
 * Keeps a tag's value as a list of nested properties and turns it into the joined blocks of those
 * properties and back. New children go through appendChild, which checks the template and the
 * length limit; copying takes clones instead. setValue and setValueBytes read into a temporary
 * composite and take over its children at the end, so a refused input leaves the old ones in
 * place.
 */
#include "taxpapers/fiscaldocpropertycomposite.h"

#include "taxpapers/fiscaldocpropertytemplate.h"
#include "taxpapers/fiscaldocpropertytemplateloader.h"

#include <QStringList>

namespace fiscal {

namespace {

// The length field of a block is two bytes, so a longer value could not be described.
const int MaxValueSize = 0xFFFF;

} // namespace

FiscalDocPropertyComposite::FiscalDocPropertyComposite(
        const PFiscalDocPropertyTemplate &propertyTemplate)
    : FiscalDocPropertyBase(propertyTemplate)
{ }

FiscalDocPropertyComposite::FiscalDocPropertyComposite(const FiscalDocPropertyComposite &other)
    : FiscalDocPropertyBase(other.templatePointer())
{
    // Copying the list itself would share the child objects, and a change made through one copy
    // would show in the other.
    for (const PFiscalDocProperty &child : other.m_children)
        m_children << child->clone();
}

PFiscalDocProperty FiscalDocPropertyComposite::child(PropertyTag tag) const
{
    for (auto it = m_children.crbegin(); it != m_children.crend(); ++it) {
        if ((*it)->tag() == tag)
            return *it;
    }
    return PFiscalDocProperty();
}

bool FiscalDocPropertyComposite::addChild(const PFiscalDocProperty &child)
{
    // Adds up the blocks already held, since no running size is stored between calls.
    int size = valueBytes().size();
    return appendChild(child, size);
}

bool FiscalDocPropertyComposite::appendChild(const PFiscalDocProperty &child, int &size)
{
    if (!child || !child->hasValue() || !propertyTemplate().children.contains(child->tag()))
        return false;
    const int childSize = child->tlv().size();
    // childSize counts the child's own header too: with 65530 bytes held, a 3-byte value makes a
    // 7-byte block and 65537 in total, which is refused.
    if (size + childSize > MaxValueSize)
        return false;
    m_children << child;
    size += childSize;
    return true;
}

QVariant FiscalDocPropertyComposite::value() const
{
    if (m_children.isEmpty())
        return QVariant();
    QVariantList list;
    for (const PFiscalDocProperty &child : m_children)
        list << child->toMap();
    return list;
}

bool FiscalDocPropertyComposite::setValue(const QVariant &value)
{
    // An empty list is refused, so this cannot clear a composite.
    if (value.type() != QVariant::List || value.toList().isEmpty())
        return false;
    FiscalDocPropertyComposite parsed(templatePointer());
    int size = 0;
    for (const QVariant &item : value.toList()) {
        if (item.type() != QVariant::Map
            || !parsed.appendChild(FiscalDocPropertyTemplateLoader::fromMap(item.toMap()), size))
            return false;
    }
    m_children = parsed.m_children;
    return true;
}

QString FiscalDocPropertyComposite::valueText() const
{
    QStringList texts;
    for (const PFiscalDocProperty &child : m_children)
        texts << child->valueText();
    return texts.join(QStringLiteral("; "));
}

QString FiscalDocPropertyComposite::printText(int lineWidth) const
{
    QStringList lines;
    for (const PFiscalDocProperty &child : m_children)
        lines << child->printText(lineWidth);
    return lines.join(QLatin1Char('\n'));
}

QByteArray FiscalDocPropertyComposite::valueBytes() const
{
    QByteArray bytes;
    for (const PFiscalDocProperty &child : m_children)
        bytes += child->tlv();
    return bytes;
}

bool FiscalDocPropertyComposite::setValueBytes(const QByteArray &bytes)
{
    bool ok = false;
    const QList<QByteArray> blocks = FiscalDocPropertyTemplateLoader::splitBlocks(bytes, &ok);
    // Empty input splits without an error into no blocks, hence the second test.
    if (!ok || blocks.isEmpty())
        return false;
    FiscalDocPropertyComposite parsed(templatePointer());
    int size = 0;
    for (const QByteArray &block : blocks) {
        if (!parsed.appendChild(FiscalDocPropertyTemplateLoader::fromTlv(block), size))
            return false;
    }
    m_children = parsed.m_children;
    return true;
}

PFiscalDocProperty FiscalDocPropertyComposite::clone() const
{
    return PFiscalDocProperty(new FiscalDocPropertyComposite(*this));
}

} // namespace fiscal
