"""What the host works out about a run: its stops, the differences between
the two books, and the odds of the simulator run and of the live strategy."""
