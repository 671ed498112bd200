"""What the reliability checks share: the entry points driven with each fault, the scripted
table of the live run, the figures of the report."""
