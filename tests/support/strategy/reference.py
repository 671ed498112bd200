"""Plain-Python transcription of the strategy's pure operations.

The tests run these beside the native module with the same seeded `random`
and compare results, exceptions and the generator's state afterwards.
"""

import json
import os
import random

CORNERS = [
    [1, 2, 4, 5], [2, 3, 5, 6], [7, 8, 10, 11], [8, 9, 11, 12],
    [13, 14, 16, 17], [14, 15, 17, 18], [19, 20, 22, 23], [20, 21, 23, 24],
    [25, 26, 28, 29], [26, 27, 29, 30], [31, 32, 34, 35], [32, 33, 35, 36],
]

CORNER_TO_SPLIT = {
    (1, 2, 4, 5): (3, 6), (2, 3, 5, 6): (1, 4), (7, 8, 10, 11): (9, 12),
    (8, 9, 11, 12): (7, 10), (13, 14, 16, 17): (15, 18), (14, 15, 17, 18): (13, 16),
    (19, 20, 22, 23): (21, 24), (20, 21, 23, 24): (19, 22), (25, 26, 28, 29): (27, 30),
    (26, 27, 29, 30): (25, 28), (31, 32, 34, 35): (33, 36), (32, 33, 35, 36): (31, 34),
}


def get_missed_corner(results, exclude_corners=None, rng=random):
    corners = [list(c) for c in CORNERS]
    if exclude_corners is None:
        exclude_corners = []
    excluded_numbers = set(num for corner in exclude_corners for num in corner)
    missed_candidates = []
    if len(results) >= 13:
        recent_set = set(results[:13])
        for corner in corners:
            if any(num in excluded_numbers for num in corner):
                continue
            if all(num not in recent_set for num in corner):
                return corner
            missed_candidates.append(corner)
    if missed_candidates:
        def coldness_score(corner):
            scores = []
            for num in corner:
                try:
                    scores.append(results.index(num))
                except ValueError:
                    scores.append(float("inf"))
            return max(scores)

        missed_candidates.sort(key=coldness_score, reverse=True)
        return missed_candidates[0]
    eligible = [c for c in corners
                if not any(num in excluded_numbers for num in c) and results[0] not in c]
    if eligible:
        return rng.choice(eligible)
    backup = [c for c in corners if not any(num in excluded_numbers for num in c)]
    return rng.choice(backup)


def get_missed_split(results, splits, rng=random):
    recent_set = set(results[:13])
    for i in range(0, len(splits), 2):
        split = [splits[i], splits[i + 1]]
        if all(num not in recent_set for num in split):
            return split
    valid_indices = [i for i in range(0, len(splits), 2)]
    i = rng.choice(valid_indices)
    return [splits[i], splits[i + 1]]


def remove_double_street(results, *corners):
    double_streets = [set(range(6 * k + 1, 6 * k + 7)) for k in range(6)]
    streets_to_remove = set()
    for corner in corners:
        corner_set = set(corner)
        for street in double_streets:
            if corner_set <= street:
                streets_to_remove.update(street)
                break
    return [num for num in results if num not in streets_to_remove]


def get_corner_splits(corner_numbers):
    if len(corner_numbers) != 24:
        raise ValueError("Input must be 6 corners \u00d7 4 numbers = 24 numbers")
    splits = []
    for i in range(0, 24, 4):
        corner = tuple(sorted(corner_numbers[i:i + 4]))
        split = CORNER_TO_SPLIT.get(corner)
        if split is not None:
            splits.extend(split)
        else:
            splits.append(f"Unknown corner: {corner}")
    return splits


def read_data_from_file(file_path):
    if os.stat(file_path).st_size == 0:
        return None
    with open(file_path, "r") as file:
        return json.load(file)


def process_data(data):
    return data.get("starting_corners_nb"), data.get("ending_splits_nb")
