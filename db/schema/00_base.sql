-- Extensions and the schemas that hold the server packages.
-- The packages of the school database are schemas here, so that a call such as
-- pkg_q8class.endactivetest(41) reads the same as it always did.

create extension if not exists pgcrypto;

create schema if not exists common;
create schema if not exists pkg_celltree;
create schema if not exists pkg_jgpt;
create schema if not exists pkg_jgpt_org;
create schema if not exists pkg_jgpt_baseinfo;
create schema if not exists pkg_q8class;
create schema if not exists pkg_q8class_examsheet;
create schema if not exists pkg_q8class_quesman;

-- Functions written for Lectern itself: the record writes, sign-in and the
-- multi-step operations that must run as one statement.
create schema if not exists pkg_lectern_records;
create schema if not exists pkg_lectern_session;
create schema if not exists pkg_lectern_ops;

-- The signed-in account of a session and the row-level rules built on it.
create schema if not exists lectern_access;
