"""The simulated table: its layout, chips, ledger and exact money."""
