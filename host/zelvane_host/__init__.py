"""A stand-in for the roulette host: a simulated European single-zero table
and the host services (chips, ledger, records, e-mail, graph) that the
strategy module calls through the `Merovan` and `Live_Graph` modules."""
