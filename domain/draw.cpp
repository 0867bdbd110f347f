#include "domain/draw.h"

#include <QRandomGenerator>

namespace Draw {

quint32 newSeed()
{
    return 100000 + QRandomGenerator::system()->bounded(900000);
}

Lot::Lot(quint32 seed)
    : engine(seed)
{}

int Lot::below(int n)
{
    if (n <= 1)
        return 0;
    // Rejection keeps every value equally likely: the top of the 32-bit range
    // that does not divide evenly is drawn again.
    const quint64 range = quint64(engine.max()) + 1;
    const quint64 limit = range - range % quint64(n);
    quint64 value;
    do {
        value = engine();
    } while (value >= limit);
    return int(value % quint64(n));
}

QVector<int> order(int count, Lot &lot)
{
    QVector<int> positions(qMax(0, count));
    for (int i = 0; i < positions.size(); ++i)
        positions[i] = i;
    for (int i = positions.size() - 1; i > 0; --i)
        std::swap(positions[i], positions[lot.below(i + 1)]);
    return positions;
}

QList<int> pick(const QList<int> &pool, int count, Lot &lot)
{
    if (count > pool.size())
        return {};
    QList<int> left = pool, drawn;
    for (int i = 0; i < count; ++i)
        drawn << left.takeAt(lot.below(left.size()));
    return drawn;
}

} // namespace Draw
