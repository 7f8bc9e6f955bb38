#!/bin/bash
# quillan-run as the tasks of a Slurm array job: four tasks share the records of one data file.
# Put the script and its data file in a folder that every node sees (NFS v4, or a local disk when the
# job stays on one node), and submit from there:
#
#     sbatch quillan-array.sbatch
#
# Each task takes its share of the records; a task that Slurm stops (time limit, preemption, scontrol
# requeue) and starts again goes on with its own share. The array is one range of indices (0-3, 10-13,
# or 0-6:2): the index, the lowest index and the step say which share is whose. "%2" after it
# (--array=0-3%2) runs at most two tasks at once and changes nothing else.
#SBATCH --job-name=quillan-orders
#SBATCH --array=0-3
#SBATCH --cpus-per-task=2
#SBATCH --mem=1G
#SBATCH --requeue
#SBATCH --open-mode=append
#SBATCH --output=quillan-%A_%a.out
set -euo pipefail

# The engine's own sandbox needs user namespaces; where the nodes do not allow them, uncomment this.
# export QTWEBENGINE_DISABLE_SANDBOX=1

# exec: Slurm's SIGTERM reaches quillan-run itself, which then ends at its next step with its share
# written back.
exec quillan-run --shard auto --records -1 orders.qls
